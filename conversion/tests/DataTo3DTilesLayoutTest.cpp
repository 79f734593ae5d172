// The dialog as it is built, the paint rule of page 1, the combo box's insert-point
// widget, the flag check boxes and the file and folder choosers.
#include "DialogTestSupport.h"
#include "ViewerTestSupport.h"

#include <tiles3d/ExportGlobals.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sstream>

using namespace dialogtest;

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Collects the items in their order, so the comparison also checks the order.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class DialogLayoutTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { viewertest::EnsureApplication(); }
};

TEST_F(DialogLayoutTest, ANewDialogOpensOnTheS3MPageWithItsWidgets)
{
    DataTo3DTiles dialog;
    EXPECT_EQ(dialog.objectName(), "DatatoData");
    EXPECT_EQ(dialog.size(), QSize(470, 360));
    EXPECT_EQ(dialog.count(), 0) << "the pages live in the form's own tab widget";
    EXPECT_TRUE(dialog.windowFlags() & Qt::Window);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(dialog.styleSheet(), "background-color:#333333;");
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));

    QTabWidget* pages = Child<QTabWidget>(dialog, "tabWidget");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), U("转3D-Tiles"));
    EXPECT_EQ(pages->tabText(1), U("转S3M"));
    // The dialog opens on index 1, the S3M page, not the first tab.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(pages->documentMode());

    EXPECT_EQ(Items(Child<QComboBox>(dialog, "m3DtilesComboBox")),
              QStringList({"OSGB -> B3DM", "S3M  -> B3DM", "OSGB -> PNTS"}));
    EXPECT_EQ(Items(Child<QComboBox>(dialog, "mS3MBcomboBox")),
              QStringList({"OSGB -> S3M", "3D-tiles_V1 -> S3M", "3D-tiles -> S3M", "Altizure OBJ -> S3M"}));
    EXPECT_EQ(Items(Child<QComboBox>(dialog, "mB3DMcomboBox")), QStringList({"OSGB", "Model"}));
    // The single-space spelling is absent, so the road must be chosen with two spaces.
    EXPECT_EQ(Child<QComboBox>(dialog, "m3DtilesComboBox")->findText("S3M -> B3DM"), -1);
    // The default S3M road is OSGB -> S3M, which has no insert point.
    EXPECT_EQ(Child<QComboBox>(dialog, "mS3MBcomboBox")->currentText(), "OSGB -> S3M");

    EXPECT_EQ(Child<QLabel>(dialog, "label")->text(), U("数据转换"));
    EXPECT_EQ(Child<QLabel>(dialog, "label_8")->text(), U("  数据转换"));
    EXPECT_EQ(Child<QLabel>(dialog, "label_4")->text(), U("经度（X）："));
    EXPECT_EQ(Child<QGroupBox>(dialog, "groupBox")->title(), U("请输入插入点"));
    QPushButton* exportButton = Child<QPushButton>(dialog, "mTO3Dtiles");
    EXPECT_EQ(exportButton->text(), U("导出"));
    EXPECT_EQ(exportButton->geometry(), QRect(380, 320, 75, 23));
    EXPECT_EQ(Child<QLineEdit>(dialog, "m3DtilesSrcFileEdit")->placeholderText(), U("请选择源文件"));
    EXPECT_EQ(Child<QLineEdit>(dialog, "mS3MBOutputEdit")->placeholderText(), U("请选择输出文件路径"));
    EXPECT_FALSE(Child<QLineEdit>(dialog, "LongitudelineEdit")->hasFrame());

    EXPECT_FALSE(Child<QCheckBox>(dialog, "mNEUCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "mChangeCheckBox")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "mPreViewS3MBCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "mNEUS3MBcheckBox")->isChecked());
    // The insert-point widget starts hidden, matching the default road.
    EXPECT_TRUE(Child<QWidget>(dialog, "Widget")->isHidden());

    QToolButton* closeButton = nullptr;
    // The close button is found by its tooltip among the dialog's direct children.
    for (QToolButton* button : dialog.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->toolTip() == U("关闭"))
            closeButton = button;
    ASSERT_NE(closeButton, nullptr);
    EXPECT_EQ(closeButton->geometry(), QRect(445, 5, 20, 20));
    EXPECT_EQ(closeButton->styleSheet(), "background-color:transparent;");
    dialog.show();
    closeButton->click();
    EXPECT_TRUE(dialog.isHidden());
}

// Page 1's rows by conversion: after a paint the data type and the ellipsoid box show
// only for the tileset roads; the insert point follows the combo box at once.
TEST_F(DialogLayoutTest, PageOneShowsTheTilesetRowsOnlyForTilesets)
{
    struct Row
    {
        const char* road;
        bool tilesetRows;
    };
    const Row rows[] = {
        {"OSGB -> S3M", false},
        {"3D-tiles_V1 -> S3M", true},
        {"3D-tiles -> S3M", true},
        {"Altizure OBJ -> S3M", false},
    };
    DataTo3DTiles dialog;
    // An initial paint, so the first row already starts from painted widgets.
    Paint(dialog);
    for (const Row& row : rows) {
        ChooseRoad(dialog, 1, row.road);
        // The insert point follows the road before any paint.
        EXPECT_EQ(!Child<QWidget>(dialog, "Widget")->isHidden(), row.tilesetRows) << row.road;
        // The data type, ellipsoid box and its label only change on a paint.
        Paint(dialog);
        for (const char* name : {"mNEUS3MBcheckBox", "mB3DMcomboBox", "label_9"})
            EXPECT_EQ(!Child<QWidget>(dialog, name)->isHidden(), row.tilesetRows) << row.road << " " << name;
    }
}

// Where a shown widget reaches past a parent it is cut off there: every field and button of
// every conversion lies wholly inside each of its parents up to the dialog, at the dialog's size,
// and is at least as high as it needs to be to be read and clicked.
TEST_F(DialogLayoutTest, EveryShownInputOfEveryConversionFitsInsideTheDialog)
{
    const struct
    {
        int page;
        const char* road;
    } roads[] = {
        {0, "OSGB -> B3DM"}, {0, "S3M  -> B3DM"},       {0, "OSGB -> PNTS"},    {1, "OSGB -> S3M"},
        {1, "3D-tiles_V1 -> S3M"}, {1, "3D-tiles -> S3M"}, {1, "Altizure OBJ -> S3M"},
    };
    DataTo3DTiles dialog;
    dialog.show();
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        ChooseRoad(dialog, road.page, road.road);
        Paint(dialog);
        // Lets pending layout and resize events finish before geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(dialog.size(), QSize(470, 360));
        std::vector<QWidget*> inputs;
        // Only line edits, combo boxes and buttons that would be visible with the dialog are
        // checked.
        for (QWidget* widget : dialog.findChildren<QWidget*>())
            if ((qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                 qobject_cast<QAbstractButton*>(widget)) &&
                widget->isVisibleTo(&dialog))
                inputs.push_back(widget);
        if (QString(road.road).startsWith("3D-tiles")) {
            // The insert-point fields must be among the shown inputs on both tileset roads, so
            // their fit is checked too.
            for (const char* name : {"LongitudelineEdit", "LatitudelineEdit", "AltitudelineEdit"})
                EXPECT_TRUE(Child<QWidget>(dialog, name)->isVisibleTo(&dialog)) << name;
        }
        for (QWidget* input : inputs) {
            const std::string name =
                input->objectName().isEmpty() ? input->metaObject()->className() : input->objectName().toStdString();
            // At least 16 pixels high, or the widget's own minimum if that is larger.
            EXPECT_GE(input->height(), std::max(16, input->minimumHeight())) << name;
            QRect area = input->rect();
            // The area is moved into each parent's coordinates in turn up to the dialog. For
            // example, a 100x20 edit at 10,5 in a group box at 0,200 is checked at 10,5 in the
            // box, then at 10,205 in its parent.
            for (QWidget* widget = input; widget != &dialog; widget = widget->parentWidget()) {
                area.translate(widget->pos());
                const QWidget* parent = widget->parentWidget();
                std::ostringstream where;
                where << name << " at " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height()
                      << " in " << parent->objectName().toStdString() << " of " << parent->width() << "x"
                      << parent->height();
                EXPECT_TRUE(parent->rect().contains(area)) << where.str();
                // Later parents are checked against the part left visible so far, so one overflow
                // is not reported again at every level above.
                area = area.intersected(parent->rect());
            }
        }
    }
}

TEST_F(DialogLayoutTest, OnPageZeroThePaintRuleChangesNothing)
{
    DataTo3DTiles dialog;
    Paint(dialog);
    // The tileset road on page 1 first, so the rows were shown once before page 0 is painted.
    ChooseRoad(dialog, 1, "3D-tiles -> S3M");
    ChooseRoad(dialog, 0, "OSGB -> B3DM");
    Paint(dialog);
    EXPECT_TRUE(Child<QWidget>(dialog, "mB3DMcomboBox")->isHidden());
    EXPECT_TRUE(Child<QWidget>(dialog, "mNEUS3MBcheckBox")->isHidden());
}

// The ENU box is the process-wide ellipsoid flag, which stays as last set.
TEST_F(DialogLayoutTest, TheEnuBoxSetsTheStickyEllipsoidFlag)
{
    // The flag is process-wide, so it is set to a known value before the dialog is built.
    UseWGS84Ellipsoid = false;
    {
        DataTo3DTiles dialog;
        QCheckBox* enu = Child<QCheckBox>(dialog, "mNEUCheckBox");
        enu->setChecked(true);
        EXPECT_TRUE(UseWGS84Ellipsoid);
        enu->setChecked(false);
        EXPECT_FALSE(UseWGS84Ellipsoid);
        enu->setChecked(true);
    }
    EXPECT_TRUE(UseWGS84Ellipsoid) << "closing the dialog keeps the flag";
    // Reset again, so later tests do not inherit the flag.
    UseWGS84Ellipsoid = false;
}

TEST_F(DialogLayoutTest, ChoosersFillTheirEditsWithTheRightFilters)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real file, because the file choosers only accept an existing file.
    const QString file = folder.filePath("a.scp");
    ASSERT_TRUE(viewertest::WriteFile(file, "x"));

    struct Row
    {
        int page;
        const char* road;
        const char* button;
        const char* edit;
        const char* filter; // null: a folder chooser
    };
    const Row rows[] = {
        {0, "OSGB -> B3DM", "m3DtilesSrcFileToolBut", "m3DtilesSrcFileEdit", "SCP file (*.scp)"},
        {0, "OSGB -> B3DM", "m3DtilesOutputToolBut", "m3DtilesOutputEdit", nullptr},
        {1, "OSGB -> S3M", "mS3MBSrcFileToolBut", "mS3MBSrcEdit", "SCP file (*.scp)"},
        {1, "3D-tiles -> S3M", "mS3MBSrcFileToolBut", "mS3MBSrcEdit", "JSON file (*.json)"},
        {1, "3D-tiles_V1 -> S3M", "mS3MBSrcFileToolBut", "mS3MBSrcEdit", "JSON file (*.json)"},
        {1, "Altizure OBJ -> S3M", "mS3MBSrcFileToolBut", "mS3MBSrcEdit", "JSON file (*.json)"},
        {1, "OSGB -> S3M", "mS3MBOutputToolBut", "mS3MBOutputEdit", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.road) + " " + row.button);
        DataTo3DTiles dialog;
        ChooseRoad(dialog, row.page, row.road);
        QToolButton* button = Child<QToolButton>(dialog, row.button);
        QLineEdit* edit = Child<QLineEdit>(dialog, row.edit);
        // A marker that the cancelled chooser must leave untouched.
        edit->setText("kept");

        // Cancelling leaves the edit as it was.
        const FileDialogSeen cancelled = AnswerFileDialog([&] { button->click(); }, QString());
        ASSERT_TRUE(cancelled.opened);
        EXPECT_EQ(edit->text(), "kept");

        // File choosers are answered with the file, folder choosers with the temporary folder.
        const QString answer = row.filter ? file : folder.path();
        const FileDialogSeen seen = AnswerFileDialog([&] { button->click(); }, answer);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(edit->text(), answer);
        if (row.filter) {
            EXPECT_EQ(seen.title, "Source File");
            EXPECT_EQ(seen.nameFilters, QStringList({row.filter}));
            EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
        } else {
            EXPECT_EQ(seen.title, "Open Directory");
            EXPECT_TRUE(seen.options & QFileDialog::ShowDirsOnly);
            EXPECT_TRUE(seen.options & QFileDialog::DontResolveSymlinks);
        }
    }
}

} // namespace
