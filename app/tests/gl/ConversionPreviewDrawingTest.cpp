// Each conversion into S3MB started from the dialog, previewed into the globe under an X
// display: the camera flies to the new layer and its tiles are drawn over the ocean.
#include "ConversionSources.h"
#include "ShownWindow.h"

#include <testdata/RequireDisplay.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

using namespace viewertest;

namespace {

// The smallest box around the pixels that show the colour, give or take the light.
QRect BoxOfColour(const QImage& picture, const QColor& colour)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(ConversionPreviewDrawingTest, EachConvertedLayerIsDrawn)
{
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    EnsureApplication();
    QTemporaryDir folder;
    std::vector<ConversionSource> sources;
    std::string error;
    // Out in the Pacific, where the Earth's picture is ocean all around the models.
    ASSERT_TRUE(WriteConversionSources(folder.path().toStdString(), -150.0, 10.0, sources, error)) << error;

    for (const ConversionSource& source : sources) {
        SCOPED_TRACE(source.road);
        Velmor_Qt window;
        SceneControl* control = ShowOnDisplay(window, 800, 600);
        ASSERT_NE(control, nullptr);

        ModalCatcher catcher;
        ConvertFromDialog(window, source, folder.filePath(source.road).remove(' '), catcher);
        ASSERT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));
        ASSERT_EQ(Leaves(window, "S3M图层").size(), 1);

        QImage picture;
        EXPECT_TRUE(WaitUntil([&] {
            picture = control->ReadPixels();
            return NotOceanShare(picture) > 0.05;
        })) << NotOceanShare(picture);
        if (!source.centre.isValid())
            continue;
        // The fly-to lands on the model: the pixels of its colour fill a box around the
        // picture's centre, as wide as it is high for a square seen from above.
        QRect box;
        EXPECT_TRUE(WaitUntil([&] {
            picture = control->ReadPixels();
            box = BoxOfColour(picture, source.centre);
            const QPoint off = box.center() - picture.rect().center();
            return std::abs(off.x()) < picture.width() / 20 && std::abs(off.y()) < picture.height() / 20 &&
                   box.width() > picture.width() / 10 &&
                   std::abs(double(box.width()) / std::max(box.height(), 1) - 1.0) < 0.15;
        })) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << " in "
            << picture.width() << "x" << picture.height();
    }
}

} // namespace
