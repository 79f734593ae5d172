// The dialog driving the real 3D Tiles export on a generated OSGB tile set: the
// tiles it writes pass the Khronos validator and the user sees the success; a
// profile that is not there gets a failure and the dialog keeps its paths.
#include "DialogTestSupport.h"
#include "TileBytes.h"
#include "ViewerTestSupport.h"

#include <tiles3d/ExportGlobals.h>

#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace dialogtest;
using viewertest::ModalCatcher;

namespace {

class DialogExportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { viewertest::EnsureApplication(); }

    // The click goes through the catcher so the result's message box is recorded for the checks.
    void Export(ModalCatcher& catcher)
    {
        catcher.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });
    }

    // Generated OSGB input and the export's output, each in its own temporary folder.
    testdata::TempFolder source;
    testdata::TempFolder output;
    // Built without SetConverters, so the export runs through the dialog's own converters.
    DataTo3DTiles dialog;
};

TEST_F(DialogExportTest, OsgbToB3dmWritesValidTilesAndReportsSuccess)
{
    // Two folders of one-level tiles with two children each and 16 triangles per file, placed at
    // 500000, 4400000 in a projected coordinate system.
    testdata::OsgbTileSetOptions options;
    options.folder = source.path;
    options.folderCount = 2;
    options.depth = 1;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 16;
    options.largeTile = false;
    options.coordinateSystem = "EPSG:4547";
    options.position[0] = 500000.0;
    options.position[1] = 4400000.0;
    testdata::OsgbTileSet set;
    std::string error;
    // On failure the generator fills error with the reason, which the assertion prints.
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    dialog.show();
    ChooseRoad(dialog, 0, "OSGB -> B3DM");
    Child<QLineEdit>(dialog, "m3DtilesSrcFileEdit")->setText(QString::fromStdString(set.profilePath));
    Child<QLineEdit>(dialog, "m3DtilesOutputEdit")->setText(QString::fromStdString(output.path));
    ModalCatcher catcher;
    Export(catcher);

    // Exactly one message, the success, and no warning before or after it.
    EXPECT_EQ(catcher.BoxTexts(), QStringList({QString::fromUtf8("导出成功！")}));
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(output.path) / "tileset.json"));
    int tiles = 0;
    // Every .b3dm anywhere under the output is counted and validated on its own; other files are
    // skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output.path)) {
        if (entry.path().extension() != ".b3dm")
            continue;
        ++tiles;
        std::string report;
        EXPECT_TRUE(ValidateWithKhronos(entry.path().string(), &report)) << entry.path() << "\n" << report;
    }
    // One tile per OSGB file the generator wrote, so no file was dropped or doubled.
    EXPECT_EQ(tiles, static_cast<int>(set.files.size()));
}

TEST_F(DialogExportTest, AMissingProfileWarnsAndKeepsTheDialog)
{
    const struct
    {
        const char* road;
    } rows[] = {{"OSGB -> B3DM"}, {"S3M  -> B3DM"}, {"OSGB -> PNTS"}};
    // none.scp is never written into the source folder, so the profile cannot be found.
    const QString missing = QString::fromStdString(source.path + "/none.scp");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.road);
        dialog.show();
        ChooseRoad(dialog, 0, row.road);
        Child<QLineEdit>(dialog, "m3DtilesSrcFileEdit")->setText(missing);
        Child<QLineEdit>(dialog, "m3DtilesOutputEdit")->setText(QString::fromStdString(output.path));
        ModalCatcher catcher;
        Export(catcher);
        ASSERT_EQ(catcher.Boxes().size(), 1);
        EXPECT_EQ(catcher.Boxes()[0].title, QString::fromUtf8("警告"));
        // Only the prefix is checked, because the rest of the text comes from the failing
        // converter.
        EXPECT_TRUE(catcher.Boxes()[0].text.startsWith(QString::fromUtf8("导出失败"))) << catcher.Boxes()[0].text.toStdString();
        EXPECT_FALSE(dialog.isHidden());
        // The failed export leaves the source edit as typed.
        EXPECT_EQ(Child<QLineEdit>(dialog, "m3DtilesSrcFileEdit")->text(), missing);
    }
}

} // namespace
