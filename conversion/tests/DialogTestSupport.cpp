// Pieces shared by the dialog's tests.
#include "DialogTestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTabWidget>
#include <QTimer>

namespace dialogtest {

// Switches the tab to page, then picks road by its exact text in that page's combo box: page 0
// uses m3DtilesComboBox and any other page uses mS3MBcomboBox. If the text is missing it throws,
// and the tab has already been switched.
void ChooseRoad(DataTo3DTiles& dialog, int page, const char* road)
{
    Child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(page);
    QComboBox* combo = Child<QComboBox>(dialog, page == 0 ? "m3DtilesComboBox" : "mS3MBcomboBox");
    const int index = combo->findText(QString::fromUtf8(road));
    if (index < 0)
        throw std::runtime_error(std::string("no item ") + road);
    combo->setCurrentIndex(index);
}

void Paint(DataTo3DTiles& dialog)
{
    // The event covers the dialog's whole rect, and sendEvent delivers it at once, so the paint
    // code has run before this returns and no event loop is needed.
    QPaintEvent event(dialog.rect());
    QApplication::sendEvent(&dialog, &event);
}

ConverterTable RecordingConverters(std::vector<Call>& calls, const ConversionResult& result)
{
    // Each converter holds calls by reference, so the vector must outlive the table, and keeps its
    // own copy of result. These two-path converters take no point or switches, so they record a
    // default point and false for both.
    auto path = [&calls, result](const char* name) {
        return [&calls, result, name](const NerqUnicodeString& source, const NerqUnicodeString& output) {
            calls.push_back(Call{name, source.ToStd(), output.ToStd(), NerqPoint3D(), false, false});
            return result;
        };
    };
    // Records the point and both switches exactly as the dialog passed them.
    auto tileset = [&calls, result](const char* name) {
        return [&calls, result, name](const NerqUnicodeString& source, const NerqUnicodeString& output,
                                      const NerqPoint3D& point, bool ellipsoid, bool flag) {
            calls.push_back(Call{name, source.ToStd(), output.ToStd(), point, ellipsoid, flag});
            return result;
        };
    };
    ConverterTable table;
    table.osgbTo3DTiles = path("osgbTo3DTiles");
    table.s3mbTo3DTiles = path("s3mbTo3DTiles");
    table.osgbToPnts = path("osgbToPnts");
    table.osgbToS3MB = path("osgbToS3MB");
    table.tilesetToS3MB = tileset("tilesetToS3MB");
    table.tilesetV1ToS3MB = tileset("tilesetV1ToS3MB");
    table.objToS3MB = path("objToS3MB");
    return table;
}

FileDialogSeen AnswerFileDialog(const std::function<void()>& open, const QString& answer)
{
    FileDialogSeen seen;
    // The timer polls every 5 ms while open() blocks in the file dialog's own modal loop, which is
    // what delivers the timeouts.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Any visible file dialog is answered; if several were visible in one round, seen keeps
        // the last one's values.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QFileDialog* chooser = qobject_cast<QFileDialog*>(widget);
            if (!chooser || !chooser->isVisible())
                continue;
            seen.opened = true;
            seen.title = chooser->windowTitle();
            seen.directory = chooser->directory().absolutePath();
            seen.nameFilters = chooser->nameFilters();
            seen.fileMode = chooser->fileMode();
            seen.options = chooser->options();
            if (answer.isEmpty()) {
                chooser->reject();
            } else {
                chooser->selectFile(answer);
                QMetaObject::invokeMethod(chooser, "accept");
            }
        }
    });
    timer.start();
    // Returns once open() does; if it never shows a file dialog, seen.opened stays false.
    open();
    return seen;
}

} // namespace dialogtest
