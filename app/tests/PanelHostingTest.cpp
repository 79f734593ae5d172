// Panel hosting: the tool strip over the view, the toggles that show one panel at a time,
// the panels' connections to the window, and the layer-properties panel for the tree's layer.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/LOGO.h>
#include <app/Velmor_Qt.h>

#include <conversion/DataTo3DTiles.h>
#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/LayerAttribute.h>
#include <panels/SceneAttribute.h>

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

// Builds the QString from the literal as UTF-8 explicitly, so the expected tooltips and messages
// compare the same way whatever the compiler's narrow-string handling.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The strip: the child widget of the window that holds the six buttons.
QWidget* StripOf(Velmor_Qt& window)
{
    // Only direct children of the window are searched. The first one with exactly six direct
    // QToolButton children is taken as the strip, so a window-parented panel with six buttons
    // placed earlier in child order would be returned instead.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size() == 6)
            return child;
    // Null when no child matches. StripButtons turns this into an empty list, so SetUp fails its
    // size assertion rather than dereferencing.
    return nullptr;
}

QList<QToolButton*> StripButtons(Velmor_Qt& window)
{
    QWidget* strip = StripOf(window);
    // Buttons come back in child order, which every test relies on: index 0 is the scene button
    // and index 5 the fly button, matching the row order in TheStripHoldsSixButtonsOverTheView.
    return strip ? strip->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly) : QList<QToolButton*>();
}

class PanelHostingTest : public ::testing::Test
{
protected:
    // The application object must exist before any widget is built, and the window member is
    // constructed per test, after this suite-level hook has run.
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        // An assertion failure in SetUp aborts the test, so Press never indexes into an empty or
        // short button list.
        ASSERT_EQ(StripButtons(mWindow).size(), 6);
        // The keys are the names Shown reports. std::map orders them alphabetically, so Shown
        // returns add, basemaps, conversion, fly, properties, scene, tree in that order, not in
        // strip order.
        mPanels = {
            {"scene", mWindow.findChild<SceneAttribute*>()},  {"tree", TreeOf(mWindow)},
            {"add", mWindow.findChild<AddLayers*>()},         {"basemaps", mWindow.findChild<BaseMaps*>()},
            {"conversion", mWindow.findChild<DataTo3DTiles*>()}, {"fly", mWindow.findChild<FlyController*>()},
            {"properties", mWindow.findChild<LayerAttribute*>()},
        };
        // A panel type missing from the window would leave a null pointer that Shown and the tests
        // dereference, so it is caught here with the key in the message.
        for (const auto& panel : mPanels)
            ASSERT_NE(panel.second, nullptr) << panel.first;
    }

    // Presses a strip button by its tooltip's place: 0 scene ... 5 fly.
    void Press(int button) { mCatcher.Run([&] { StripButtons(mWindow)[button]->click(); }); }
    // A panel counts as shown when it is not explicitly hidden. isHidden is used rather than
    // isVisible, so the answer does not depend on whether mWindow itself has been shown.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const auto& panel : mPanels)
            if (!panel.second->isHidden())
                shown.push_back(panel.first);
        return shown;
    }

    // Each test constructs a fresh window, so panels toggled in one test start hidden again in the
    // next.
    Velmor_Qt mWindow;
    ModalCatcher mCatcher;
    std::map<std::string, QWidget*> mPanels;
};

TEST_F(PanelHostingTest, TheStripHoldsSixButtonsOverTheView)
{
    QWidget* strip = StripOf(mWindow);
    EXPECT_EQ(strip->parent(), &mWindow);
    // Six 30-pixel buttons at a 50-pixel pitch end at 250 + 30 = 280, inside the 300-pixel strip
    // placed 5 pixels in from the window's corner.
    EXPECT_EQ(strip->geometry(), QRect(5, 5, 300, 30));
    EXPECT_EQ(strip->styleSheet(), "background-color:rgb(0,0,0,100);");

    struct Row
    {
        int x;
        int iconSize;
        const char* tooltip;
    };
    // Row i describes the button at index i. The base-maps button is the only one with a 25-pixel
    // icon instead of a 30-pixel one.
    const Row rows[] = {
        {0, 30, "场景属性"}, {50, 30, "图层列表"}, {100, 30, "加载图层"},
        {150, 25, "底图设置"}, {200, 30, "数据转换工具"}, {250, 30, "飞行管理"},
    };
    const QList<QToolButton*> buttons = StripButtons(mWindow);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].tooltip);
        EXPECT_EQ(buttons[i]->geometry(), QRect(rows[i].x, 0, 30, 30));
        EXPECT_EQ(buttons[i]->iconSize(), QSize(rows[i].iconSize, rows[i].iconSize));
        EXPECT_FALSE(buttons[i]->icon().isNull());
        EXPECT_EQ(buttons[i]->toolTip(), U(rows[i].tooltip));
        EXPECT_EQ(buttons[i]->styleSheet(), "background-color:transparent;");
    }
}

TEST_F(PanelHostingTest, EveryPanelIsAHiddenWindowOfItsOwnAtStart)
{
    // Showing the window would also show any plain child widget that was not explicitly hidden.
    // The panels staying hidden after this therefore depends on each being hidden and a window of
    // its own.
    mWindow.show();
    mPanels.erase("tree");
    for (const auto& panel : mPanels) {
        SCOPED_TRACE(panel.first);
        EXPECT_TRUE(panel.second->isHidden());
        EXPECT_EQ(panel.second->parent(), &mWindow);
        EXPECT_TRUE(panel.second->isWindow());
    }
}

// Sequences of presses and what shows after each: one strip panel at a time, the
// add-layer button never hides its panel, the properties panel is left alone.
TEST_F(PanelHostingTest, TogglesShowOnePanelAtATime)
{
    // The values are the strip indexes Press takes. BaseMaps_ carries an underscore because an
    // unscoped enumerator named BaseMaps would clash with the panel class of that name.
    enum { Scene, Tree, Add, BaseMaps_, Conversion, Fly };
    struct Step
    {
        int press;
        std::vector<std::string> shown;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Each expected list is the complete set of shown panels, so every step also checks that all
    // other panels, the properties panel included, are hidden.
    const std::vector<Row> rows = {
        {"scene twice", {{Scene, {"scene"}}, {Scene, {}}}},
        {"add twice", {{Add, {"add"}}, {Add, {"add"}}}},
        {"conversion twice", {{Conversion, {"conversion"}}, {Conversion, {}}}},
        {"fly twice", {{Fly, {"fly"}}, {Fly, {}}}},
        {"base maps twice", {{BaseMaps_, {"basemaps"}}, {BaseMaps_, {}}}},
        {"tree twice", {{Tree, {"tree"}}, {Tree, {}}}},
        {"each hides the one before",
         {{Tree, {"tree"}}, {Scene, {"scene"}}, {Add, {"add"}}, {BaseMaps_, {"basemaps"}},
          {Conversion, {"conversion"}}, {Fly, {"fly"}}, {Tree, {"tree"}}, {Conversion, {"conversion"}}}},
        {"the tree button hides the base maps first", {{BaseMaps_, {"basemaps"}}, {Tree, {"tree"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // allHide is called by name through the meta-object system. If no such slot exists,
        // invokeMethod just returns false, and the row starts from whatever the previous row left
        // shown.
        mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "allHide"); });
        int n = 0;
        for (const Step& step : row.steps) {
            // The step index is added to the trace, so a failure names both the row and the press
            // within it.
            SCOPED_TRACE(n++);
            Press(step.press);
            EXPECT_EQ(Shown(), step.shown);
        }
    }

    // The properties panel is independent of the strip.
    mPanels["properties"]->show();
    // Pressing a strip button hides the previous strip panel, but it must not hide the properties
    // panel.
    Press(Scene);
    EXPECT_FALSE(mPanels["properties"]->isHidden());
    mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "allHide"); });
    EXPECT_FALSE(mPanels["properties"]->isHidden());
}

TEST_F(PanelHostingTest, PanelsOpenAtTheirPlaces)
{
    const struct
    {
        int press;
        const char* panel;
        QPoint place;
    } rows[] = {{0, "scene", {10, 80}}, {2, "add", {10, 80}}, {3, "basemaps", {100, 70}},
                {4, "conversion", {10, 80}}, {5, "fly", {10, 80}}};
    // No allHide runs between rows, so each press also hides the panel before it. Only the
    // position of the newly shown panel is checked.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.panel);
        Press(row.press);
        EXPECT_EQ(mPanels[row.panel]->pos(), row.place);
    }
}

// The panels' signals reach the window and the window's reach the panels.
TEST_F(PanelHostingTest, PanelsAreConnectedToTheWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString profile = folder.filePath("converted.scp");
    ASSERT_TRUE(WriteFile(profile, ModelProfile(116.3, 39.9)));
    // Emitting the panel's signal directly checks the connection without driving the conversion
    // panel's own controls. The leaf takes the file's base name.
    mCatcher.Run([&] { emit mWindow.findChild<DataTo3DTiles*>()->SngAddLocalLayer(profile); });
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"converted"}));

    const QString other = folder.filePath("added.scp");
    ASSERT_TRUE(WriteFile(other, ModelProfile(2.35, 48.85)));
    mCatcher.Run([&] { emit mWindow.findChild<AddLayers*>()->SngAddLocalLayer(other); });
    // The second layer is appended after the first, so the group lists its leaves in load order.
    EXPECT_EQ(Leaves(mWindow, "S3M图层"), QStringList({"converted", "added"}));

    // The scene-properties panel got the view at construction and drives its scene.
    LOGO* logo = mWindow.findChild<LOGO*>();
    mWindow.show();
    QCheckBox* logoBox = mWindow.findChild<SceneAttribute*>()->findChild<QCheckBox*>("LOGOCheckBox");
    ASSERT_NE(logoBox, nullptr);
    // Only a change is checked, not its direction. After two opposite toggles the logo's hidden
    // state must differ from its state after the first toggle, which holds whatever the box
    // started at.
    logoBox->setChecked(!logoBox->isChecked());
    const bool hiddenAfterFirst = logo->isHidden();
    logoBox->setChecked(!logoBox->isChecked());
    EXPECT_NE(logo->isHidden(), hiddenAfterFirst) << "the logo follows the panel's box";
}

// The properties action serves the leaves of the model and image groups only; once the
// layer it shows is removed the panel lets go of it and hides.
TEST_F(PanelHostingTest, LayerPropertiesFollowTheTreesLayer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteFile(folder.filePath("city.scp"), ModelProfile(116.3, 39.9)));
    ASSERT_TRUE(WriteFile(folder.filePath("hills.sct"), TerrainProfile(120.0, 25.0, 121.0, 24.0)));
    // The .scp file becomes the model group's first leaf and the .sct file the terrain group's
    // first leaf, as the rows below assume.
    for (const char* name : {"city.scp", "hills.sct"})
        mCatcher.Run([&] {
            QMetaObject::invokeMethod(&mWindow, "AddLocalLayer", Q_ARG(QString, folder.filePath(name)));
        });
    QTreeWidget* tree = TreeOf(mWindow);
    QWidget* properties = mPanels["properties"];
    // The spy is keyed by the normalized signal signature. Reading its arguments back with
    // qvariant_cast requires Layer3DPtr to be registered as a meta-type.
    QSignalSpy handed(&mWindow, SIGNAL(SgnLayer3DPtr(Layer3DPtr)));

    QTreeWidgetItem* root = tree->topLevelItem(0);
    const struct
    {
        const char* name;
        QTreeWidgetItem* item;
    } ignored[] = {{"nothing", nullptr}, {"root", root}, {"group", Group(mWindow, "S3M图层")},
                   {"terrain leaf", Group(mWindow, "地形图层")->child(0)}};
    for (const auto& row : ignored) {
        SCOPED_TRACE(row.name);
        tree->setCurrentItem(row.item);
        mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "On_LayerAttribute_Triggered"); });
        EXPECT_TRUE(properties->isHidden());
        EXPECT_EQ(handed.count(), 0);
    }

    // The panel's expected position below is tied to this window size, so the resize must come
    // before the action is triggered.
    mWindow.resize(1200, 700);
    tree->setCurrentItem(Group(mWindow, "S3M图层")->child(0));
    mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "On_LayerAttribute_Triggered"); });
    EXPECT_FALSE(properties->isHidden());
    // The position is compared in global coordinates because the panel is a window of its own, and
    // its pos is a screen position.
    EXPECT_EQ(properties->pos(), mWindow.mapToGlobal(QPoint(779, 200)));
    ASSERT_EQ(handed.count(), 1);
    // This is the first argument of the first emission: the layer the panel was given.
    Layer3DPtr layer = qvariant_cast<Layer3DPtr>(handed[0][0]);
    ASSERT_TRUE(layer && layer->IsValid());
    EXPECT_EQ(layer->GetName().ToStd(), "city");

    // RemoveLayer acts on the current item, which is still the city leaf.
    mCatcher.Run([&] { QMetaObject::invokeMethod(&mWindow, "RemoveLayer"); });
    EXPECT_TRUE(properties->isHidden());
    // Removal emits the signal a second time, with a null pointer, and that is how the panel
    // releases the layer it held.
    ASSERT_EQ(handed.count(), 2);
    EXPECT_FALSE(qvariant_cast<Layer3DPtr>(handed[1][0])) << "the panel is handed an empty layer";
}

} // namespace
