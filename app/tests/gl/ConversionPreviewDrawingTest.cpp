// Each conversion into S3MB started from the dialog, previewed into the globe under an X
// display: the camera flies to the new layer and its tiles are drawn over the ocean.
#include "ConversionSources.h"
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <conversion/DataTo3DTiles.h>

#include <engine/SceneControl.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

using namespace viewertest;

namespace {

// The share of pixels in the middle half of the engine's picture that are not the ocean's blue.
double NotOceanShare(const QImage& picture)
{
    const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2);
    int other = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            other += !(c.blue() > c.red() + 20 && c.blue() > c.green());
        }
    return double(other) / (middle.width() * middle.height());
}

TEST(ConversionPreviewDrawingTest, EachConvertedLayerIsDrawn)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display to draw on";
    EnsureApplication();
    QTemporaryDir folder;
    std::vector<ConversionSource> sources;
    std::string error;
    // Out in the Pacific, where the Earth's picture is ocean all around the models.
    ASSERT_TRUE(WriteConversionSources(folder.path().toStdString(), -150.0, 10.0, sources, error)) << error;

    for (const ConversionSource& source : sources) {
        SCOPED_TRACE(source.road);
        Velmor_Qt window;
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SceneControl* control = ViewOf(window)->GetSceneControl();

        ModalCatcher catcher;
        catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_DataTo3DTiles_Triggered"); });
        DataTo3DTiles* dialog = window.findChild<DataTo3DTiles*>();
        dialog->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
        dialog->findChild<QComboBox*>("mS3MBcomboBox")->setCurrentText(source.road);
        dialog->findChild<QLineEdit*>("LongitudelineEdit")->setText(source.insertPoint[0]);
        dialog->findChild<QLineEdit*>("LatitudelineEdit")->setText(source.insertPoint[1]);
        dialog->findChild<QLineEdit*>("AltitudelineEdit")->setText(source.insertPoint[2]);
        dialog->findChild<QLineEdit*>("mS3MBSrcEdit")->setText(source.source);
        dialog->findChild<QLineEdit*>("mS3MBOutputEdit")->setText(folder.filePath(source.road).remove(' '));
        catcher.Run([&] { dialog->findChild<QPushButton*>("mTO3Dtiles")->click(); });
        ASSERT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));
        ASSERT_EQ(Leaves(window, "S3M图层").size(), 1);

        QImage picture;
        EXPECT_TRUE(WaitUntil([&] {
            picture = control->ReadPixels();
            return NotOceanShare(picture) > 0.05;
        })) << NotOceanShare(picture);
    }
}

} // namespace
