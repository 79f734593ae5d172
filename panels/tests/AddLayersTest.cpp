// The add-layer panel: what "确定" emits on each tab, when it keeps the panel open, the demo
// tiles' selection and the local file chooser.
#include "PanelTestSupport.h"

#include <panels/AddLayers.h>
#include <panels/PixmapLabel.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <string>
#include <vector>

using namespace paneltest;

namespace {

// A panel whose file chooser answers what the test says.
class ScriptedAddLayers : public AddLayers
{
public:
    // The overridden chooser returns this as is; an empty value stands for a cancelled dialog,
    // which the browse test uses to check that the path is left alone.
    QString answer;

protected:
    // Overriding the virtual chooser keeps the tests from opening a real file dialog, so the
    // browse button receives this string instead.
    QString AskForLocalFile() override { return answer; }
};

// Everything the panel emitted, in order, as text.
struct Emitted
{
    // One entry per emitted signal, formatted by kind, so a case compares the whole sequence with
    // one vector and any extra or missing emission shows.
    std::vector<std::string> calls;

    // Connects at construction, so only signals emitted after this point are recorded; the test
    // builds it right after the panel and before any input.
    explicit Emitted(AddLayers& panel)
    {
        QObject::connect(&panel, &AddLayers::SgnAddOnlineLayer, [this](std::string url, std::string layer, std::string scene) {
            // The layer comes before the scene in the text, so demo tile 3 records PointCloud |
            // PointCloud and tile 1 records Everest followed by the unnamed-scene caption.
            calls.push_back("online " + url + " | " + layer + " | " + scene);
        });
        QObject::connect(&panel, &AddLayers::SgnAddCustomLayer,
                         [this](QString url, QString layer, QString scene, Qt::CheckState state) {
                             // The check state is appended as its integer value, so Unchecked
                             // shows as 0 and Checked as 2 in the expected strings.
                             calls.push_back(("custom " + url + " | " + layer + " | " + scene + " | ").toStdString() +
                                             std::to_string(int(state)));
                         });
        // The local signal carries only the path, with no layer or scene names.
        QObject::connect(&panel, &AddLayers::SngAddLocalLayer,
                         [this](QString path) { calls.push_back("local " + path.toStdString()); });
    }
};

class AddLayersTest : public ::testing::Test
{
protected:
    // Widgets need the application object before any panel is built, so it is made once for the
    // whole suite.
    static void SetUpTestSuite() { EnsureApplication(); }
    // Every online URL expected below starts with this host; tile 3 gives the host plus
    // /panoverse/services/3D-PointCloud/rest/panoverse.
    void SetUp() override { SetUserSetting("demos/host", "http://scenes.example:8090"); }
    // Cleared after each test so the demo host does not stay in the user's settings for later
    // suites.
    void TearDown() override { ClearUserSettings(); }

    // Looks up a demo tile by its label id among all descendant tiles; an unknown id records a
    // non-fatal failure and returns null.
    static PixmapLabel* Tile(AddLayers& panel, int id)
    {
        for (PixmapLabel* tile : panel.findChildren<PixmapLabel*>())
            if (tile->GetLabelId() == id)
                return tile;
        ADD_FAILURE() << "no tile " << id;
        return nullptr;
    }
};

TEST_F(AddLayersTest, OkOnEachTab)
{
    struct Case
    {
        const char* what;
        int tab;
        int clickTile;            // -1: none
        const char* url;
        const char* sceneName;
        const char* layerName;
        Qt::CheckState check;
        const char* path;
        const char* emitted;      // nullptr: nothing
        bool staysOpen;
    };
    // Rows with no chosen tile or no path expect no signal and the panel still shown; every other
    // row expects exactly one signal and the panel hidden. The service tab sends even empty
    // fields, giving custom  |  |  | 0.
    const Case cases[] = {
        {"demo tab before any tile is chosen", 0, -1, "", "", "", Qt::Unchecked, "", nullptr, true},
        {"demo tab with tile 3", 0, 3, "", "", "", Qt::Unchecked, "",
         "online http://scenes.example:8090/panoverse/services/3D-PointCloud/rest/panoverse | PointCloud | PointCloud",
         false},
        {"demo tab with tile 1, the unnamed scene", 0, 1, "", "", "", Qt::Unchecked, "",
         "online http://scenes.example:8090/panoverse/services/3D-Everest/rest/panoverse | Everest | 未命名场景", false},
        {"service tab passes the hidden layer name too", 1, -1, "http://host/scene", "Campus", "Roofs",
         Qt::Unchecked, "", "custom http://host/scene | Roofs | Campus | 0", false},
        {"service tab with the layer box checked", 1, -1, "http://host/scene", "Campus", "Roofs", Qt::Checked, "",
         "custom http://host/scene | Roofs | Campus | 2", false},
        {"service tab passes empty fields as they are", 1, -1, "", "", "", Qt::Unchecked, "",
         "custom  |  |  | 0", false},
        {"local tab without a path", 2, -1, "", "", "", Qt::Unchecked, "", nullptr, true},
        {"local tab with a path", 2, -1, "", "", "", Qt::Unchecked, "/data/city/city.scp", "local /data/city/city.scp",
         false},
    };
    // Each row fills the inputs of every tab, so only the current tab decides what the button
    // sends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh panel and recorder for each row, so no tile choice or emission carries over from
        // the row before.
        AddLayers panel;
        Emitted emitted(panel);
        // Shown first because the last check compares visibility; a panel never shown would read
        // as not visible whether or not it closed.
        panel.show();
        // Index 0 is the demo tab, 1 the service tab and 2 the local-file tab, as the rows use
        // them.
        Child<QTabWidget>(&panel, "AddlayerTabWidgetTab")->setCurrentIndex(c.tab);
        if (c.clickTile >= 0)
            LeftClick(Tile(panel, c.clickTile));
        Child<QLineEdit>(&panel, "LayerURLlineEdit")->setText(QString::fromUtf8(c.url));
        Child<QLineEdit>(&panel, "SceneNamelineEdit")->setText(QString::fromUtf8(c.sceneName));
        Child<QLineEdit>(&panel, "LayerNamelineEdit")->setText(QString::fromUtf8(c.layerName));
        Child<QCheckBox>(&panel, "LayerCheckBox")->setCheckState(c.check);
        Child<QLineEdit>(&panel, "filepathlineEdit")->setText(QString::fromUtf8(c.path));

        Child<QPushButton>(&panel, "AddButton")->click();

        if (c.emitted)
            EXPECT_EQ(emitted.calls, std::vector<std::string>{c.emitted});
        else
            EXPECT_TRUE(emitted.calls.empty());
        EXPECT_EQ(panel.isVisible(), c.staysOpen);
    }
}

// After tile 2 is clicked, entering and leaving each tile brings it back to 80x80, except the
// chosen tile, which keeps 96x96.
TEST_F(AddLayersTest, ClickedTileStaysLargeAndTheOthersShrink)
{
    AddLayers panel;
    LeftClick(Tile(panel, 2));
    for (int id = 0; id < 4; ++id) {
        Enter(Tile(panel, id));
        Leave(Tile(panel, id));
        EXPECT_EQ(Tile(panel, id)->size(), id == 2 ? QSize(96, 96) : QSize(80, 80)) << "tile " << id;
    }
    // Entering a tile without leaving it shows the large size even for a tile that is not the
    // chosen one.
    Enter(Tile(panel, 0));
    EXPECT_EQ(Tile(panel, 0)->size(), QSize(96, 96));
}

TEST_F(AddLayersTest, LayerNameRowFollowsTheCheckBox)
{
    AddLayers panel;
    QCheckBox* box = Child<QCheckBox>(&panel, "LayerCheckBox");
    // Tristate lets the loop set PartiallyChecked, which hides the row just as Unchecked does;
    // only Checked shows it.
    box->setTristate(true);
    const std::pair<Qt::CheckState, bool> cases[] = {
        {Qt::Checked, true}, {Qt::PartiallyChecked, false}, {Qt::Checked, true}, {Qt::Unchecked, false}};
    // The name row starts hidden, before the box is touched.
    EXPECT_TRUE(Child<QLabel>(&panel, "label_11")->isHidden());
    for (const auto& [state, shown] : cases) {
        box->setCheckState(state);
        // isHidden is used instead of isVisible because the panel is never shown, and isVisible
        // would be false for every child.
        EXPECT_EQ(!Child<QLabel>(&panel, "label_11")->isHidden(), shown) << state;
        EXPECT_EQ(!Child<QLineEdit>(&panel, "LayerNamelineEdit")->isHidden(), shown) << state;
    }
}

TEST_F(AddLayersTest, BrowseFillsThePathUnlessCancelled)
{
    ScriptedAddLayers panel;
    QLineEdit* path = Child<QLineEdit>(&panel, "filepathlineEdit");
    panel.answer = "/data/terrain/alps.sct";
    Child<QPushButton>(&panel, "LocalViewButton")->click();
    EXPECT_EQ(path->text(), "/data/terrain/alps.sct");
    // An empty answer, as from a cancelled dialog, must keep the path chosen before.
    panel.answer.clear();
    Child<QPushButton>(&panel, "LocalViewButton")->click();
    EXPECT_EQ(path->text(), "/data/terrain/alps.sct");
}

TEST_F(AddLayersTest, FramelessPanelWithCloseButton)
{
    AddLayers panel;
    EXPECT_EQ(panel.size(), QSize(480, 270));
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    QWidget* close = Child<QWidget>(&panel, "CloseButton");
    // A 20x20 button at x 455 leaves 5 pixels to the right edge of the 480-wide panel (480 - 455 -
    // 20 = 5), the same as its top gap.
    EXPECT_EQ(close->geometry(), QRect(455, 5, 20, 20));
    panel.show();
    static_cast<QAbstractButton*>(close)->click();
    EXPECT_TRUE(panel.isHidden());
}

} // namespace
