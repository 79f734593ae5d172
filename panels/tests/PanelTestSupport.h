// Shared pieces of the panels' widget tests: the application with a settings folder of its own,
// finding a panel's widgets by object name, and mouse events.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace paneltest {

// Makes the one QApplication and points the user's settings at an empty folder of the test
// program, so that no settings of the machine's user reach the panels.
void EnsureApplication();
// Writes one of the user's settings (organization "Dravelin", application "Velmor").
void SetUserSetting(const QString& key, const QString& value);
void ClearUserSettings();

// The child with that object name; fails the test when there is none.
template <typename T> T* Child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no child named " << name;
    return found;
}

void Enter(QWidget* widget);
void Leave(QWidget* widget);
void Press(QWidget* widget, Qt::MouseButton button, QPoint at);
void MoveTo(QWidget* widget, QPoint global);
void Release(QWidget* widget, Qt::MouseButton button);
// A left click: press and release over the widget.
void LeftClick(QWidget* widget);

} // namespace paneltest
