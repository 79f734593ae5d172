// Pieces shared by the dialog's tests: the dialog's widgets by name, converters
// that record their calls instead of converting, and a driver of Qt's own file
// dialog.
#pragma once

#include <conversion/DataTo3DTiles.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

template <typename T> T* Child(const DataTo3DTiles& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(name);
    if (!widget)
        throw std::runtime_error(std::string("no widget ") + name);
    return widget;
}

// Switches page and conversion as a user would.
void ChooseRoad(DataTo3DTiles& dialog, int page, const char* road);
// Runs the dialog's paint rule once.
void Paint(DataTo3DTiles& dialog);

// One call of a converter, as the dialog made it.
struct Call
{
    std::string converter;
    std::string source;
    std::string output;
    NerqPoint3D point;
    bool ellipsoid = false;
    bool flag = false;
};

// Every converter of the table records its call into `calls` and returns `result`.
ConverterTable RecordingConverters(std::vector<Call>& calls, const ConversionResult& result);

// What a file dialog showed, and the answer given to it.
struct FileDialogSeen
{
    bool opened = false;
    QString title;
    QString directory;
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::Options options;
};

// Runs `open`, answering the file dialog it opens with `answer` (rejecting it
// when `answer` is empty).
FileDialogSeen AnswerFileDialog(const std::function<void()>& open, const QString& answer);

} // namespace dialogtest
