// Every conversion into S3MB started from the window's data-conversion dialog on generated
// sources: the converter runs, the user sees the success, and the profile it wrote is loaded
// into the globe and listed in the tree.
#include "ConversionSources.h"
#include "ViewerTestSupport.h"

#include <app/Velmor_Qt.h>

#include <conversion/DataTo3DTiles.h>

#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <QFileInfo>

using namespace viewertest;

namespace {

TEST(ConversionPreviewTest, EachRoadIntoS3MBConvertsAndPreviewsTheWrittenProfile)
{
    EnsureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<ConversionSource> sources;
    std::string error;
    ASSERT_TRUE(WriteConversionSources(folder.path().toStdString(), 116.3, 39.9, sources, error)) << error;

    for (const ConversionSource& source : sources) {
        SCOPED_TRACE(source.road);
        Velmor_Qt window;
        ModalCatcher catcher;
        const QString output = folder.filePath(QString("out-%1").arg(&source - sources.data()));
        DataTo3DTiles* dialog = ConvertFromDialog(window, source, output, catcher);

        EXPECT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_TRUE(QFileInfo(output + "/" + source.profileName).isFile());
        EXPECT_EQ(SceneOf(window)->GetLayer3Ds()->GetCount(), 1);
        EXPECT_EQ(Leaves(window, "S3M图层").size(), 1);
    }
}

} // namespace
