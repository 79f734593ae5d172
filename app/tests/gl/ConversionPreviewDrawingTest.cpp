// Each conversion into S3MB started from the dialog, previewed into the globe under an X
// display: the camera flies to the new layer and its tiles are drawn over the ocean.
#include "ConversionSources.h"
#include "ShownWindow.h"

#include <testdata/RequireDisplay.h>

#include <QImage>

using namespace viewertest;

namespace {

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
    }
}

} // namespace
