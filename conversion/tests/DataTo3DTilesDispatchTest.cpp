// The export button: which converter each conversion starts and with what, the
// path and insert-point checks, and what the dialog does with each kind of result.
#include "DialogTestSupport.h"
#include "ViewerTestSupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dialogtest;
using viewertest::ModalCatcher;

namespace {

// The Chinese literals in these tests are UTF-8 bytes, and fromUtf8 decodes them as such.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The profile path is what a preview should show; passing an empty string models a success that
// wrote no profile.
ConversionResult Succeeded(const std::string& profile)
{
    ConversionResult result;
    result.ok = true;
    result.filesWritten = 3;
    result.profilePath = profile;
    return result;
}

class DialogDispatchTest : public ::testing::Test
{
protected:
    // One application object for the whole suite, which must exist before any widget is built.
    static void SetUpTestSuite() { viewertest::EnsureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Every test starts with recording converters that answer with a success, until
        // UseConverters swaps in another answer.
        UseConverters(Succeeded("/out/written.scp"));
    }

    void UseConverters(const ConversionResult& result)
    {
        // Clearing first means later counts only see calls made through the new converters.
        calls.clear();
        dialog.SetConverters(RecordingConverters(calls, result));
    }

    // Page 0 is the 3D Tiles page and page 1 the S3M page; each has its own source and output
    // edits.
    void FillPaths(int page, const QString& source, const QString& output)
    {
        Child<QLineEdit>(dialog, page == 0 ? "m3DtilesSrcFileEdit" : "mS3MBSrcEdit")->setText(source);
        Child<QLineEdit>(dialog, page == 0 ? "m3DtilesOutputEdit" : "mS3MBOutputEdit")->setText(output);
    }

    QString Edit(const char* name) { return Child<QLineEdit>(dialog, name)->text(); }

    // The click goes through the catcher, whose Boxes and BoxTexts the tests then read for the
    // messages shown.
    void Export() { catcher.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); }); }

    // Holds files that must really exist on disk, such as the OBJ metadata.
    QTemporaryDir folder;
    DataTo3DTiles dialog;
    // Filled by the recording converters, one entry per converter call.
    std::vector<Call> calls;
    ModalCatcher catcher;
};

// Each conversion reaches its own converter with the paths, and the tileset roads
// with the insert point, the ellipsoid box and their own switch: the data type for
// the glTF 2.0 road, the distance mode for the V1 road only.
TEST_F(DialogDispatchTest, EachConversionCallsItsConverterWithItsArguments)
{
    // The first columns set the widgets; the last four say which converter must be called and with
    // which point, ellipsoid flag and extra flag.
    struct Row
    {
        int page;
        const char* road;
        const char* dataType;
        bool ellipsoidBox;
        bool distanceBox;
        const char* x;
        const char* y;
        const char* z;
        // expected
        const char* converter;
        NerqPoint3D point;
        bool ellipsoid;
        bool flag;
    };
    // Roads without an insert point expect the default point whatever the fields hold, as in the
    // OSGB -> S3M row with 1, 2, 3 typed. An empty field becomes 0 and "1e2" becomes 100. On the
    // glTF 2.0 road the flag follows the data type (Model true, OSGB false) and the distance box
    // is ignored, as in the row with it checked and flag false. On the V1 road the flag follows
    // the distance box. "S3M  -> B3DM" has two spaces, as the combo box spells it.
    const Row rows[] = {
        {0, "OSGB -> B3DM", "OSGB", true, true, "1", "2", "3", "osgbTo3DTiles", {}, false, false},
        {0, "S3M  -> B3DM", "OSGB", false, false, "", "", "", "s3mbTo3DTiles", {}, false, false},
        {0, "OSGB -> PNTS", "OSGB", false, false, "", "", "", "osgbToPnts", {}, false, false},
        {1, "OSGB -> S3M", "Model", true, true, "1", "2", "3", "osgbToS3MB", {}, false, false},
        {1, "3D-tiles -> S3M", "OSGB", false, false, "", "", "", "tilesetToS3MB", {0, 0, 0}, false, false},
        {1, "3D-tiles -> S3M", "Model", true, true, "116.5", "-39.25", "12", "tilesetToS3MB", {116.5, -39.25, 12}, true, true},
        {1, "3D-tiles -> S3M", "OSGB", false, true, "500000", "4400000.5", "", "tilesetToS3MB", {500000, 4400000.5, 0}, false, false},
        {1, "3D-tiles_V1 -> S3M", "Model", false, false, "1e2", "", "-5", "tilesetV1ToS3MB", {100, 0, -5}, false, false},
        {1, "3D-tiles_V1 -> S3M", "OSGB", true, true, "", "", "", "tilesetV1ToS3MB", {0, 0, 0}, true, true},
        {1, "Altizure OBJ -> S3M", "Model", true, true, "1", "2", "3", "objToS3MB", {}, false, false},
    };
    // The OBJ road checks its source on disk, so it gets a real JSON file; the other roads take a
    // path that need not exist.
    const QString objSource = folder.filePath("meta.json");
    ASSERT_TRUE(viewertest::WriteFile(objSource, "{}"));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.road) + " " + row.dataType);
        ChooseRoad(dialog, row.page, row.road);
        Child<QComboBox>(dialog, "mB3DMcomboBox")->setCurrentText(row.dataType);
        Child<QCheckBox>(dialog, "mNEUS3MBcheckBox")->setChecked(row.ellipsoidBox);
        Child<QCheckBox>(dialog, "mChangeCheckBox")->setChecked(row.distanceBox);
        Child<QLineEdit>(dialog, "LongitudelineEdit")->setText(row.x);
        Child<QLineEdit>(dialog, "LatitudelineEdit")->setText(row.y);
        Child<QLineEdit>(dialog, "AltitudelineEdit")->setText(row.z);
        // The non-ASCII source and output paths check that the text reaches the converter
        // unchanged as UTF-8.
        const QString source = row.page == 1 && QString(row.road).startsWith("Altizure") ? objSource
                                                                                         : U("/data/源/site.scp");
        FillPaths(row.page, source, U("/out/输出"));
        // Cleared every row, so the size check below counts this export alone.
        calls.clear();
        Export();

        ASSERT_EQ(calls.size(), 1u);
        const Call& call = calls[0];
        EXPECT_EQ(call.converter, row.converter);
        EXPECT_EQ(call.source, source.toStdString());
        EXPECT_EQ(call.output, "/out/输出");
        EXPECT_EQ(call.point.x, row.point.x);
        EXPECT_EQ(call.point.y, row.point.y);
        EXPECT_EQ(call.point.z, row.point.z);
        EXPECT_EQ(call.ellipsoid, row.ellipsoid);
        EXPECT_EQ(call.flag, row.flag);
        // value(0) gives an empty string when no box appeared, so a missing message fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(catcher.BoxTexts().value(0), U("导出成功！"));
    }
}

TEST_F(DialogDispatchTest, MissingPathsWarnOnceAndRunNothing)
{
    struct Row
    {
        int page;
        const char* road;
        const char* source;
        const char* output;
        const char* warning;
    };
    // The source is checked first: with both paths empty the source warning is shown, and the
    // output warning only appears once a source is given.
    const Row rows[] = {
        {0, "OSGB -> B3DM", "", "", "导出失败，请选择源文件！"},
        {0, "OSGB -> PNTS", "", "/out", "导出失败，请选择源文件！"},
        {0, "S3M  -> B3DM", "/a.scp", "", "导出失败，请选择输出路径！"},
        {1, "OSGB -> S3M", "", "", "导出失败，请选择源文件！"},
        {1, "3D-tiles -> S3M", "/t/tileset.json", "", "导出失败，请选择输出路径！"},
        {1, "Altizure OBJ -> S3M", "", "", "导出失败，请选择源文件！"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        // A fresh catcher per row, so Boxes holds only this row's message.
        ModalCatcher seen;
        ChooseRoad(dialog, row.page, row.road);
        FillPaths(row.page, row.source, row.output);
        seen.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });
        // Nothing was called because SetUp's UseConverters cleared the list and the dialog stopped
        // before any converter.
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(seen.Boxes().size(), 1);
        EXPECT_EQ(seen.Boxes()[0].title, U("警告"));
        EXPECT_EQ(seen.Boxes()[0].text, U(row.warning));
        EXPECT_EQ(seen.Boxes()[0].buttons, int(QMessageBox::Ok));
        // What the user typed stays.
        EXPECT_EQ(Edit(row.page == 0 ? "m3DtilesSrcFileEdit" : "mS3MBSrcEdit"), row.source);
        EXPECT_EQ(Edit(row.page == 0 ? "m3DtilesOutputEdit" : "mS3MBOutputEdit"), row.output);
    }
}

TEST_F(DialogDispatchTest, AnInsertPointThatIsNoNumberIsRefused)
{
    // Each triple has exactly one field that is no number: letters, a comma as decimal separator,
    // or a unit suffix. Empty fields alone are accepted, as the first test shows.
    const char* const bad[][3] = {{"abc", "", ""}, {"", "39,9", ""}, {"1", "2", "3m"}};
    for (const auto& texts : bad) {
        SCOPED_TRACE(std::string(texts[0]) + "|" + texts[1] + "|" + texts[2]);
        ModalCatcher seen;
        ChooseRoad(dialog, 1, "3D-tiles_V1 -> S3M");
        Child<QLineEdit>(dialog, "LongitudelineEdit")->setText(texts[0]);
        Child<QLineEdit>(dialog, "LatitudelineEdit")->setText(texts[1]);
        Child<QLineEdit>(dialog, "AltitudelineEdit")->setText(texts[2]);
        FillPaths(1, "/t/tileset.json", "/out");
        seen.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(seen.Boxes().size(), 1);
        EXPECT_EQ(seen.Boxes()[0].title, U("警告"));
        // The refused export keeps the source path the user typed.
        EXPECT_EQ(Edit("mS3MBSrcEdit"), "/t/tileset.json");
    }
}

TEST_F(DialogDispatchTest, AWrongOrMissingObjSourceGetsTheSourceWarning)
{
    const QString upper = folder.filePath("model.JSON");
    const QString text = folder.filePath("model.txt");
    ASSERT_TRUE(viewertest::WriteFile(upper, "{}"));
    ASSERT_TRUE(viewertest::WriteFile(text, "{}"));
    struct Row
    {
        QString source;
        bool runs;
    };
    // The extension check ignores case, so model.JSON runs; a .txt file and a missing .json file
    // both get the source warning.
    const Row rows[] = {
        {upper, true},
        {text, false},
        {folder.filePath("missing.json"), false},
    };
    // The folder new/out is under a fresh temporary directory, so it does not exist before the
    // exports.
    const QString output = folder.filePath("new/out");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        ModalCatcher seen;
        calls.clear();
        ChooseRoad(dialog, 1, "Altizure OBJ -> S3M");
        FillPaths(1, row.source, output);
        seen.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });
        EXPECT_EQ(calls.size(), row.runs ? 1u : 0u);
        ASSERT_EQ(seen.Boxes().size(), 1);
        EXPECT_EQ(seen.Boxes()[0].text, row.runs ? U("导出成功！") : U("导出失败，请选择源文件！"));
        if (!row.runs) {
            EXPECT_EQ(Edit("mS3MBSrcEdit"), row.source);
        }
    }
    // The folder exists after the loop even though the recording converter writes nothing, so the
    // dialog itself makes it.
    EXPECT_TRUE(QFileInfo(output).isDir()) << "a missing output folder is created";
}

// A success closes the dialog, empties the page's paths and previews exactly the
// profile the converter wrote; a cancel and a failure keep the dialog and its paths.
TEST_F(DialogDispatchTest, TheResultDecidesTheMessageTheClosingAndThePreview)
{
    ConversionResult cancelled;
    cancelled.cancelled = true;
    ConversionResult failed;
    // A failure with files written: filesWritten is 4 but two failures are recorded, so the result
    // is not a success.
    failed.filesWritten = 4;
    failed.AddFailure("Data/Tile_1/Tile_1_L2.osgb: cannot be read");
    failed.AddFailure("Data/Tile_1/Tile_1_L3.osgb: cannot be read");
    ConversionResult unreadable;
    // A problem about the source itself rather than a failed file.
    unreadable.AddProblem("the profile cannot be read");
    ConversionResult noProfile = Succeeded("");
    // A converter may have written its profile before it was cancelled or a later file failed.
    ConversionResult cancelledWithProfile = cancelled;
    cancelledWithProfile.profilePath = "/out/siteS3M.scp";
    ConversionResult failedWithProfile = failed;
    failedWithProfile.profilePath = "/out/siteS3M.scp";

    struct Row
    {
        const char* name;
        ConversionResult result;
        bool preview;
        const char* title;
        QStringList textParts;
        bool closes;
        // Only a success with a profile and the preview box checked sends the signal.
        QString previewed; // empty: no signal
    };
    // The failure text must contain the failure count "2", the first failure in full and the name
    // of the second file; the exact message wording is otherwise left open.
    const Row rows[] = {
        {"success", Succeeded("/out/siteS3M.scp"), true, "数据转换工具", {U("导出成功！")}, true, "/out/siteS3M.scp"},
        {"success without preview", Succeeded("/out/siteS3M.scp"), false, "数据转换工具", {U("导出成功！")}, true, ""},
        {"success that wrote no profile", noProfile, true, "数据转换工具", {U("导出成功！")}, true, ""},
        {"cancel", cancelled, true, "数据转换工具", {U("取消")}, false, ""},
        {"cancel after the profile was written", cancelledWithProfile, true, "数据转换工具", {U("取消")}, false, ""},
        {"failure after the profile was written", failedWithProfile, true, "警告", {U("导出失败")}, false, ""},
        {"failed files", failed, true, "警告",
         {U("导出失败"), "2", "Data/Tile_1/Tile_1_L2.osgb: cannot be read", "Tile_1_L3.osgb"}, false, ""},
        {"unreadable source", unreadable, true, "警告", {U("导出失败"), "the profile cannot be read"}, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseConverters(row.result);
        // Each result is tried on both pages, because only page 1 may preview.
        for (int page : {0, 1}) {
            SCOPED_TRACE(page);
            ModalCatcher seen;
            // The spy is made per page, so its count covers this export only.
            QSignalSpy previews(&dialog, SIGNAL(SngAddLocalLayer(QString)));
            // The dialog must be shown for isHidden to tell whether the result closed it.
            dialog.show();
            ChooseRoad(dialog, page, page == 0 ? "OSGB -> B3DM" : "OSGB -> S3M");
            Child<QCheckBox>(dialog, "mPreViewS3MBCheckBox")->setChecked(row.preview);
            FillPaths(page, "/d/site.scp", "/out");
            seen.Run([&] { Child<QPushButton>(dialog, "mTO3Dtiles")->click(); });

            ASSERT_EQ(seen.Boxes().size(), 1);
            EXPECT_EQ(seen.Boxes()[0].title, U(row.title));
            for (const QString& part : row.textParts)
                EXPECT_TRUE(seen.Boxes()[0].text.contains(part)) << seen.Boxes()[0].text.toStdString();
            EXPECT_EQ(dialog.isHidden(), row.closes);
            // A closing result empties both edits of the page; otherwise they keep what was typed.
            const QString keptSource = row.closes ? QString() : QString("/d/site.scp");
            EXPECT_EQ(Edit(page == 0 ? "m3DtilesSrcFileEdit" : "mS3MBSrcEdit"), keptSource);
            EXPECT_EQ(Edit(page == 0 ? "m3DtilesOutputEdit" : "mS3MBOutputEdit"), row.closes ? "" : "/out");
            // Page 0 never previews.
            const QString expected = page == 0 ? QString() : row.previewed;
            ASSERT_EQ(previews.count(), expected.isEmpty() ? 0 : 1);
            if (!expected.isEmpty()) {
                EXPECT_EQ(previews[0][0].toString(), expected);
            }
        }
    }
}

} // namespace
