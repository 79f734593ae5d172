// Small pieces the panels' forms are built from: spacers, white labels and check boxes, filled
// combo boxes, the blue bars of the tab pages, and the style texts several forms share.
#pragma once

#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QRect;
class QSpacerItem;
class QWidget;

extern const char* const kWhiteText;
extern const char* const kBlueBarStyle;
// Dark combo boxes.
extern const char* const kComboStyle;
// Dark line edits.
extern const char* const kEditStyle;

// 20 by 40, growing upwards and downwards.
QSpacerItem* VerticalSpacer();
// 40 by 20, growing sideways.
QSpacerItem* HorizontalSpacer();
// A label with white text.
QLabel* WhiteLabel(QWidget* parent, const char* name, const char* text);
// A check box with white text.
QCheckBox* WhiteCheckBox(QWidget* parent, const char* name, const char* text);
// Whether a check box's new state switches its option on: partly checked counts as off.
bool IsOn(int state);
// A combo box holding the given items, in order.
QComboBox* FilledCombo(QWidget* parent, const char* name, const QStringList& items);
// A plain container widget at a fixed place holding a grid without margins.
QGridLayout* GridIn(QWidget* parent, const char* widgetName, const char* gridName, const QRect& geometry);
// A short blue bar along the top edge of a tab page.
QFrame* BlueBar(QWidget* parent, const char* name, const QRect& geometry);
