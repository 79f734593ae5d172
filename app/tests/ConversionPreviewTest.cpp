// Every conversion into S3MB started from the window's data-conversion dialog on generated
// sources: the converter runs, the user sees the success, and the profile it wrote is loaded
// into the globe and listed in the tree. The page's switches reach the converters it runs.
#include "ConversionSources.h"
#include "ViewerTestSupport.h"

#include <app/Velmor_Qt.h>

#include <conversion/DataTo3DTiles.h>

#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <model/KxModelPagedLOD.h>
#include <testdata/ContainerSummary.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

using namespace viewertest;

namespace {

class ConversionPreviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        sFolder = new QTemporaryDir;
        ASSERT_TRUE(sFolder->isValid());
        std::string error;
        ASSERT_TRUE(WriteConversionSources(sFolder->path().toStdString(), 116.3, 39.9, sSources, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete sFolder;
        sFolder = nullptr;
        sSources.clear();
    }

    static const ConversionSource& Source(const char* road)
    {
        for (const ConversionSource& source : sSources)
            if (QString(source.road) == road)
                return source;
        throw std::runtime_error(std::string("no source for ") + road);
    }
    // A new output folder below the sources.
    static QString Output()
    {
        static int count = 0;
        return sFolder->filePath(QString("out-%1").arg(count++));
    }

    static QTemporaryDir* sFolder;
    static std::vector<ConversionSource> sSources;
};

QTemporaryDir* ConversionPreviewTest::sFolder = nullptr;
std::vector<ConversionSource> ConversionPreviewTest::sSources;

TEST_F(ConversionPreviewTest, EachRoadIntoS3MBConvertsAndPreviewsTheWrittenProfile)
{
    for (const ConversionSource& source : sSources) {
        SCOPED_TRACE(source.road);
        Velmor_Qt window;
        ModalCatcher catcher;
        const QString output = Output();
        DataTo3DTiles* dialog = ConvertFromDialog(window, source, output, catcher);

        EXPECT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_TRUE(QFileInfo(output + "/" + source.profileName).isFile());
        EXPECT_EQ(SceneOf(window)->GetLayer3Ds()->GetCount(), 1);
        EXPECT_EQ(Leaves(window, "S3M图层").size(), 1);
    }
}

// The data type decides the file type the glTF 2.0 road writes into its profile; the distance
// box makes the glTF 1.0 road's levels switch by distance from the eye, and only that road's.
TEST_F(ConversionPreviewTest, ThePagesSwitchesReachTheConvertersItRuns)
{
    struct Row
    {
        const char* road;
        const char* dataType;
        bool distanceBox;
        const char* fileType;   // in the profile
        std::uint32_t rangeMode; // of every level of every tile
    };
    const Row rows[] = {
        {"3D-tiles -> S3M", "Model", false, "OSGBCacheFile", RM_PIXEL_SIZE_ON_SCREEN},
        {"3D-tiles -> S3M", "OSGB", false, "OSGBFile", RM_PIXEL_SIZE_ON_SCREEN},
        {"3D-tiles -> S3M", "OSGB", true, "OSGBFile", RM_PIXEL_SIZE_ON_SCREEN},
        {"3D-tiles_V1 -> S3M", "Model", true, "OSGBFile", RM_DISTANCE_FROM_EYE_POINT},
        {"3D-tiles_V1 -> S3M", "OSGB", false, "OSGBFile", RM_PIXEL_SIZE_ON_SCREEN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.road) + " " + row.dataType + (row.distanceBox ? " by distance" : ""));
        const ConversionSource& source = Source(row.road);
        Velmor_Qt window;
        ModalCatcher catcher;
        const QString output = Output();
        ConvertFromDialog(window, source, output, catcher, [&](DataTo3DTiles& dialog) {
            dialog.findChild<QComboBox*>("mB3DMcomboBox")->setCurrentText(row.dataType);
            QCheckBox* distance = dialog.findChild<QCheckBox*>("mChangeCheckBox");
            if (distance->isChecked() != row.distanceBox)
                distance->click();
        });
        ASSERT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));

        QFile profile(output + "/" + source.profileName);
        ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
        EXPECT_TRUE(profile.readAll().contains(QByteArray("\"") + row.fileType + "\""));
        int tiles = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(output.toStdString())) {
            if (entry.path().extension() != ".s3mb")
                continue;
            ++tiles;
            testdata::ContainerSummary summary;
            std::string error;
            ASSERT_TRUE(testdata::ReadContainerSummary(entry.path().string(), summary, error)) << error;
            for (const testdata::ContainerSummary::Level& level : summary.levels)
                EXPECT_EQ(level.rangeMode, row.rangeMode) << entry.path();
        }
        EXPECT_GT(tiles, 0);
    }
}

} // namespace
