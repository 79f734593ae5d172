// The layer tree: groups and leaves, local caches into the engine and the tree, check states
// that show and hide layers, removal, the context menus and the warnings.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/TerrainLayer.h>
#include <engine/TerrainLayers.h>

#include <base/NerqVariant.h>

#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include <osg/Node>

#include <cmath>
#include <memory>
#include <set>

using namespace viewertest;

namespace {

// Captions of the three groups under the root, in tree order. Group() and Leaves() are given these
// texts, so they must match the window's captions exactly.
const char* const kS3M = "S3M图层";
const char* const kImage = "影像图层";
const char* const kTerrain = "地形图层";

// Turns a UTF-8 literal into a QString so it compares equal to the texts the window puts on its
// items.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class LayerTreeTest : public ::testing::Test
{
protected:
    // Runs before the first fixture of the suite is built. This matters because mWindow is a
    // member, constructed before SetUp runs, so the application object has to exist earlier.
    static void SetUpTestSuite() { EnsureApplication(); }

    // Writes the profiles the tests load into a fresh folder for each test. "city.old.sct" checks
    // that a name stops at its first dot, "city.scp" shares that stem from the other list, and
    // "broken.scp" holds text neither format parses. Each ASSERT stops the test if a file cannot
    // be written.
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        ASSERT_TRUE(WriteFile(Path("city.scp"), ModelProfile(116.3, 39.9)));
        ASSERT_TRUE(WriteFile(Path("park.scp"), ModelProfile(2.35, 48.85)));
        ASSERT_TRUE(WriteFile(Path("photo.sci3d"), ImageProfile(10.0, 50.0, 11.0, 49.0)));
        ASSERT_TRUE(WriteFile(Path("city.old.sct"), TerrainProfile(100.0, 31.0, 101.0, 30.0)));
        ASSERT_TRUE(WriteFile(Path("hills.sct"), TerrainProfile(120.0, 25.0, 121.0, 24.0)));
        ASSERT_TRUE(WriteFile(Path("broken.scp"), "neither JSON nor XML"));
    }

    QString Path(const char* name) const { return mFolder.path() + "/" + name; }

    // Reaches the slot by name through the meta-object system and runs it inside mCatcher, so any
    // message box it raises shows up in mCatcher.Boxes().
    void AddLocal(const QString& path) { Call([&] { QMetaObject::invokeMethod(&mWindow, "AddLocalLayer", Q_ARG(QString, path)); }); }
    // Lists a leaf for the given type without loading anything into the engine, and runs outside
    // the catcher. The test at the next row shows the routing: types 10 and 15 go to models, 1 to
    // images, 8 to terrain, and the rest nowhere.
    void AddToList(int type, const char* name)
    {
        QMetaObject::invokeMethod(&mWindow, "AddlayerToList", Q_ARG(int, type), Q_ARG(std::string, std::string(name)));
    }
    void Invoke(const char* slot) { Call([&] { QMetaObject::invokeMethod(&mWindow, slot); }); }
    // Every slot call from the fixture goes through this one catcher, so Boxes() gathers
    // everything a test raised.
    void Call(const std::function<void()>& call) { mCatcher.Run(call); }

    // Finds a 3D layer by name in the scene's list. For a name the list no longer holds, the
    // result is still dereferenced for IsValid() and reads false, as the removal tests rely on.
    // The const_cast is there only because SceneOf takes a non-const window.
    Layer3DPtr Layer(const char* name) const
    {
        NerqVariant key;
        key.Set(NerqUnicodeString(name));
        return SceneOf(const_cast<Velmor_Qt&>(mWindow))->GetLayer3Ds()->GetItem(key, false);
    }
    // The index counts leaves in the order they were added. QTreeWidgetItem::child gives null past
    // the end.
    QTreeWidgetItem* Leaf(const char* group, int index) { return Group(mWindow, group)->child(index); }
    Scene* TheScene() { return SceneOf(mWindow); }

    // Members are destroyed in reverse order: catcher, then window, then folder. The window is
    // therefore gone before the files it loaded are deleted.
    QTemporaryDir mFolder;
    Velmor_Qt mWindow;
    ModalCatcher mCatcher;
};

// A fresh window has one root holding the three groups in this order, each empty and unchecked.
// The flags are compared for exact equality, so an editable or auto-tristate flag on any of these
// items would fail the test.
TEST_F(LayerTreeTest, TreeStartsWithRootAndThreeUncheckedGroups)
{
    QTreeWidget* tree = TreeOf(mWindow);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), U("图层列表"));
    ASSERT_EQ(root->childCount(), 3);
    // The same flag set is expected on every leaf as well.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    const char* const groups[] = {kS3M, kImage, kTerrain};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root->child(i)->text(0), U(groups[i]));
        EXPECT_EQ(root->child(i)->childCount(), 0);
        EXPECT_EQ(root->child(i)->flags(), flags);
        EXPECT_EQ(root->child(i)->checkState(0), Qt::Unchecked);
    }
    EXPECT_EQ(root->flags(), flags);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
}

TEST_F(LayerTreeTest, LeafGoesToTheGroupOfItsTypeOnceAcrossGroups)
{
    // The last row repeats "cache" with the image type. The image group still holds only "imagery"
    // afterwards, so a name already listed in any group is not added a second time.
    const struct { int type; const char* name; } added[] = {
        {1, "imagery"}, {8, "ground"}, {10, "model"}, {15, "cache"},
        {3, "other"},   {12, "wmts"},  {22, "bing"},
        {1, "cache"},   // already listed under the model caches
    };
    for (const auto& a : added)
        AddToList(a.type, a.name);
    // Leaves keep the order they were added in.
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"model", "cache"}));
    EXPECT_EQ(Leaves(mWindow, kImage), QStringList({"imagery"}));
    EXPECT_EQ(Leaves(mWindow, kTerrain), QStringList({"ground"}));
    for (const char* name : {kS3M, kImage, kTerrain}) {
        QTreeWidgetItem* group = Group(mWindow, name);
        // Every group that got a leaf ends up checked, like its leaves.
        EXPECT_EQ(group->checkState(0), Qt::Checked) << name;
        for (int i = 0; i < group->childCount(); ++i) {
            EXPECT_EQ(group->child(i)->checkState(0), Qt::Checked);
            EXPECT_EQ(group->child(i)->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        }
    }
}

TEST_F(LayerTreeTest, LocalCachesLoadIntoTheEngineAndTheTree)
{
    // .scp and .sci3d files go into the engine's 3D layer list and .sct files into its terrain
    // list. That gives two 3D layers and one terrain below.
    AddLocal(Path("park.scp"));
    AddLocal(Path("photo.sci3d"));
    AddLocal(Path("city.old.sct"));
    // The texts of any unexpected boxes are joined into the failure message, so the warning can be
    // read.
    EXPECT_TRUE(mCatcher.Boxes().isEmpty()) << mCatcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"park"}));
    EXPECT_EQ(Leaves(mWindow, kImage), QStringList({"photo"}));
    // The name runs up to the first dot.
    EXPECT_EQ(Leaves(mWindow, kTerrain), QStringList({"city"}));
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 2);
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 1);
    // A newly loaded layer starts out visible.
    EXPECT_TRUE(Layer("park")->GetIsVisible());

    // The same file again is a layer of its own under a name of its own; a model cache named
    // like the terrain lives in the other list and keeps its name.
    AddLocal(Path("park.scp"));
    AddLocal(Path("city.scp"));
    // Two 3D layers from before, plus the second park, plus city, makes four.
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 4);
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"park", "park (2)", "city"}));
    EXPECT_EQ(Leaves(mWindow, kTerrain), QStringList({"city"}));

    // Each entry of the name removes its own layer.
    TreeOf(mWindow)->setCurrentItem(Leaf(kS3M, 2));
    Invoke("RemoveLayer");
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"park", "park (2)"}));
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 1);
    TreeOf(mWindow)->setCurrentItem(Leaf(kTerrain, 0));
    Invoke("RemoveLayer");
    EXPECT_TRUE(Leaves(mWindow, kTerrain).isEmpty());
    // Removing the terrain leaf leaves the three remaining 3D layers untouched.
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 3);
}

// park.scp was written at longitude 2.35, latitude 48.85. After the add, the flight target must
// lie within 0.05 degrees of that, and the scene must have refreshed at least once.
TEST_F(LayerTreeTest, NewLeafFliesTheCameraToItsLayer)
{
    AddLocal(Path("park.scp"));
    const CameraState target = TheScene()->GetFlyingOperator()->GetFlightTarget();
    EXPECT_NEAR(target.longitude, 2.35, 0.05);
    EXPECT_NEAR(target.latitude, 48.85, 0.05);
    EXPECT_GT(TheScene()->GetRefreshCount(), 0);
}

// The second terrain file raises a single Ok-only warning. The first terrain stays as the group's
// only leaf.
TEST_F(LayerTreeTest, SecondTerrainIsRefusedWithAWarning)
{
    AddLocal(Path("hills.sct"));
    AddLocal(Path("city.old.sct"));
    ASSERT_EQ(mCatcher.Boxes().size(), 1);
    const Seen& box = mCatcher.Boxes()[0];
    EXPECT_EQ(box.title, U("图层加载"));
    EXPECT_EQ(box.text, U("TIN地形只允许加载一个！"));
    EXPECT_EQ(box.buttons, int(QMessageBox::Ok));
    EXPECT_EQ(Leaves(mWindow, kTerrain), QStringList({"hills"}));
}

// Four refused inputs: an upper-case suffix, unparsable content, a missing file and an unknown
// suffix. None of them adds a leaf, a layer or a message box.
TEST_F(LayerTreeTest, RefusedCachesAreLeftOutSilently)
{
    QSignalSpy spy(&mWindow, SIGNAL(SgnLayer3DPtr(Layer3DPtr)));
    // The suffix test is case-sensitive: a terrain file in capitals goes to the 3D layers,
    // which refuse it.
    ASSERT_TRUE(WriteFile(Path("upper.old.SCT"), TerrainProfile(100.0, 31.0, 101.0, 30.0)));
    for (const char* name : {"upper.old.SCT", "broken.scp", "missing.scp", "notes.txt"}) {
        SCOPED_TRACE(name);
        AddLocal(Path(name));
        // The refused layer still becomes the current one, wrapping nothing.
        QMetaObject::invokeMethod(&mWindow, "SendLayerPtr", Q_ARG(QTreeWidgetItem*, nullptr), Q_ARG(int, 0));
        ASSERT_FALSE(spy.isEmpty());
        // This differs from a fresh window, where SendLayerPtr emits nothing (see MainWindowTest).
        // After a refusal it emits a pointer whose IsValid() is false. takeLast removes the entry,
        // so each loop pass checks its own emission.
        EXPECT_FALSE(spy.takeLast().at(0).value<Layer3DPtr>()->IsValid());
    }
    EXPECT_TRUE(mCatcher.Boxes().isEmpty());
    for (const char* group : {kS3M, kImage, kTerrain})
        EXPECT_TRUE(Leaves(mWindow, group).isEmpty()) << group;
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 0);
}

// Setting a group's state cascades to its leaves and hides their layers with no click needed. A
// leaf's box sets its group to Checked, PartiallyChecked or Unchecked from the states of its
// leaves.
TEST_F(LayerTreeTest, CheckBoxesShowAndHideLayersAndGroupsFollowTheirLeaves)
{
    AddLocal(Path("city.scp"));
    AddLocal(Path("park.scp"));
    QTreeWidgetItem* group = Group(mWindow, kS3M);
    ASSERT_EQ(group->childCount(), 2);

    group->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(group->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(group->child(1)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(Layer("city")->GetIsVisible());
    EXPECT_FALSE(Layer("park")->GetIsVisible());

    // A leaf's box changes its group; a click on it shows or hides its layer.
    group->child(0)->setCheckState(0, Qt::Checked);
    // One of two leaves is checked, so the group is partial. The click that follows is what
    // applies the box to the engine: city shows, park stays hidden.
    EXPECT_EQ(group->checkState(0), Qt::PartiallyChecked);
    emit TreeOf(mWindow)->itemClicked(group->child(0), 0);
    EXPECT_TRUE(Layer("city")->GetIsVisible());
    EXPECT_FALSE(Layer("park")->GetIsVisible());

    group->child(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(group->checkState(0), Qt::Checked);

    // The group is checked first, so the two unchecks walk it from Checked through partial to
    // Unchecked.
    group->setCheckState(0, Qt::Checked);
    group->child(0)->setCheckState(0, Qt::Unchecked);
    group->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(group->checkState(0), Qt::Unchecked);

    // Checking the group checks and shows every leaf; the camera ends at the last one.
    group->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(Layer("city")->GetIsVisible());
    EXPECT_TRUE(Layer("park")->GetIsVisible());
    EXPECT_NEAR(TheScene()->GetFlyingOperator()->GetFlightTarget().longitude, 2.35, 0.05);
}

// The group is unchecked first, so city is hidden. A click on the group or the root must not show
// it again or refresh the scene.
TEST_F(LayerTreeTest, ClickOnAGroupOrTheRootDoesNothing)
{
    AddLocal(Path("city.scp"));
    QTreeWidgetItem* group = Group(mWindow, kS3M);
    group->setCheckState(0, Qt::Unchecked);
    const int refreshes = TheScene()->GetRefreshCount();
    emit TreeOf(mWindow)->itemClicked(group, 0);
    emit TreeOf(mWindow)->itemClicked(TreeOf(mWindow)->topLevelItem(0), 0);
    EXPECT_EQ(TheScene()->GetRefreshCount(), refreshes);
    EXPECT_FALSE(Layer("city")->GetIsVisible());
}

// Leaves added by AddToList have no engine layer behind them. Clicking them must not disturb the
// tree.
TEST_F(LayerTreeTest, ClickOnALeafTheEngineDoesNotKnowIsHarmless)
{
    AddToList(15, "ghost");
    AddToList(8, "phantom");
    emit TreeOf(mWindow)->itemClicked(Leaf(kS3M, 0), 0);
    emit TreeOf(mWindow)->itemClicked(Leaf(kTerrain, 0), 0);
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"ghost"}));
}

// Removing a group's only leaf unchecks that group, while other groups keep their Checked state.
// The removed name no longer resolves to a valid layer, and photo stays as the one 3D layer.
TEST_F(LayerTreeTest, RemoveLayerTakesOutTheCurrentLeaf)
{
    AddLocal(Path("city.scp"));
    AddLocal(Path("photo.sci3d"));
    AddLocal(Path("hills.sct"));
    QTreeWidget* tree = TreeOf(mWindow);

    tree->setCurrentItem(Leaf(kS3M, 0));
    Invoke("RemoveLayer");
    EXPECT_TRUE(Leaves(mWindow, kS3M).isEmpty());
    EXPECT_EQ(Group(mWindow, kS3M)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Group(mWindow, kImage)->checkState(0), Qt::Checked);
    EXPECT_FALSE(Layer("city")->IsValid());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 1);

    tree->setCurrentItem(Leaf(kTerrain, 0));
    Invoke("RemoveLayer");
    EXPECT_TRUE(Leaves(mWindow, kTerrain).isEmpty());
    EXPECT_EQ(Group(mWindow, kTerrain)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 0);
}

TEST_F(LayerTreeTest, RemoveLayerWithoutALeafChosenChangesNothing)
{
    AddLocal(Path("city.scp"));
    AddToList(1, "unknown");   // listed, but not a layer of the engine
    QTreeWidget* tree = TreeOf(mWindow);
    // None of these is a removable leaf: no current item, the root, a group, and the image leaf
    // "unknown", which has no engine layer.
    QTreeWidgetItem* const choices[] = {nullptr, tree->topLevelItem(0), Group(mWindow, kS3M), Leaf(kImage, 0)};
    for (QTreeWidgetItem* choice : choices) {
        tree->setCurrentItem(choice);
        Invoke("RemoveLayer");
        EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"city"}));
        EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 1);
    }
    // The engine did not remove it, so the leaf stays.
    EXPECT_EQ(Leaves(mWindow, kImage), QStringList({"unknown"}));
    EXPECT_TRUE(mCatcher.Boxes().isEmpty());
}

// RemoveLayerAll clears both engine lists, including a layer the tree never listed. It also
// empties and unchecks every group.
TEST_F(LayerTreeTest, RemoveAllEmptiesTheEngineAndEveryGroup)
{
    AddLocal(Path("city.scp"));
    AddLocal(Path("photo.sci3d"));
    AddLocal(Path("hills.sct"));
    // A base map the tree never lists goes as well.
    TheScene()->GetLayer3Ds()->AddOnlineMap("OSM", LT_OpenStreetMaps, "https://tiles.invalid/", "", true);
    ASSERT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 3);

    Invoke("RemoveLayerAll");
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    EXPECT_EQ(TheScene()->GetTerrainLayers()->GetCount(), 0);
    for (const char* group : {kS3M, kImage, kTerrain}) {
        EXPECT_TRUE(Leaves(mWindow, group).isEmpty()) << group;
        EXPECT_EQ(Group(mWindow, group)->checkState(0), Qt::Unchecked) << group;
    }
}

TEST_F(LayerTreeTest, ContextMenuFitsTheItemUnderTheMouse)
{
    AddLocal(Path("city.scp"));
    AddLocal(Path("photo.sci3d"));
    AddLocal(Path("hills.sct"));
    QTreeWidget* tree = TreeOf(mWindow);
    // The window is shown and sized so that visualItemRect and itemAt work on real geometry.
    mWindow.show();
    mWindow.resize(1200, 900);
    tree->show();
    QApplication::processEvents();

    const QStringList rootMenu = {U("加载图层"), U("移除所有图层")};
    const QStringList layerMenu = {U("移除图层"), U("图层属性")};
    const QStringList terrainMenu = {U("移除图层")};
    const struct { const char* what; QTreeWidgetItem* item; QStringList menu; } cases[] = {
        {"root", tree->topLevelItem(0), rootMenu},
        {"model leaf", Leaf(kS3M, 0), layerMenu},
        {"image leaf", Leaf(kImage, 0), layerMenu},
        {"terrain leaf", Leaf(kTerrain, 0), terrainMenu},
        {"group", Group(mWindow, kS3M), QStringList()},
        {"empty space", nullptr, QStringList()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For empty space the point is 5 px in from the bottom-left of the viewport, below the few
        // rows. The ASSERT checks it hits no item.
        const QPoint at = c.item ? tree->visualItemRect(c.item).center()
                                 : QPoint(5, tree->viewport()->height() - 5);
        ASSERT_EQ(tree->itemAt(at), c.item);
        // A fresh catcher for each case, so Menus() holds only the menus from this one request.
        ModalCatcher catcher;
        catcher.Run([&] { emit tree->customContextMenuRequested(at); });
        if (c.menu.isEmpty())
            EXPECT_TRUE(catcher.Menus().isEmpty());
        else
            EXPECT_EQ(catcher.Menus(), QList<QStringList>({c.menu}));
        // The view's updates are found disabled after every request, with or without a menu. In
        // MenuActionsRemoveLayers they are enabled again after a triggered removal.
        EXPECT_FALSE(ViewOf(mWindow)->updatesEnabled());
    }
    // Every menu is gone once closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int menus = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu*>(widget) != nullptr;
    EXPECT_EQ(menus, 0);
}

TEST_F(LayerTreeTest, MenuActionsRemoveLayers)
{
    AddLocal(Path("city.scp"));
    AddLocal(Path("park.scp"));
    QTreeWidget* tree = TreeOf(mWindow);
    // Returns the first of the window's actions whose text matches. The explicit null cast gives
    // both returns the same type, so the lambda's return type can be deduced.
    auto action = [&](const char* text) {
        for (QAction* a : mWindow.findChildren<QAction*>())
            if (a->text() == U(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(action("加载图层"), nullptr);
    ASSERT_NE(action("图层属性"), nullptr);

    // Leaf 1 is park. Removing it through the action leaves city.
    tree->setCurrentItem(Leaf(kS3M, 1));
    action("移除图层")->trigger();
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({"city"}));
    EXPECT_TRUE(ViewOf(mWindow)->updatesEnabled());

    action("移除所有图层")->trigger();
    EXPECT_TRUE(Leaves(mWindow, kS3M).isEmpty());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
}

// With an empty address, the only effect is one box carrying the failure text.
TEST_F(LayerTreeTest, CustomServiceWithoutAnAddressIsRefused)
{
    Call([&] {
        QMetaObject::invokeMethod(&mWindow, "AddCustomLayer", Q_ARG(QString, ""), Q_ARG(QString, "layer"),
                                  Q_ARG(QString, "scene"), Q_ARG(Qt::CheckState, Qt::Checked));
    });
    EXPECT_EQ(mCatcher.BoxTexts(), QStringList({U("加载失败!请确定服务地址正确！")}));
}

TEST_F(LayerTreeTest, LayerTreeToggleShowsAndHidesTheTree)
{
    QTreeWidget* tree = TreeOf(mWindow);
    // The tree starts hidden, so the first toggle shows it and the second hides it. allHide hides
    // it even after a toggle has shown it.
    Invoke("On_LayerList_Triggered");
    EXPECT_FALSE(tree->isHidden());
    Invoke("On_LayerList_Triggered");
    EXPECT_TRUE(tree->isHidden());
    Invoke("On_LayerList_Triggered");
    Invoke("allHide");
    EXPECT_TRUE(tree->isHidden());
}

// Two model caches that come under one name: the same profile added twice, and the profile
// every "3D-tiles -> S3M" conversion writes, from two conversions placed apart. Each layer has
// an entry of its own, and the entry's click, tick, properties and removal reach its layer only.
struct SharedNameCase
{
    // Names the instantiated test and is what PrintTo prints.
    const char* name;
    const char* files[2];    // the same profile twice, or two of one name in two folders
    double places[2][2];     // longitude and latitude of each
    const char* entries[2];  // what the tree lists for each
    int removedFirst;        // the entry removed first: either is its layer's alone
};

// The first case loads one file twice at one place and removes the first entry first. The second
// case loads two files with the same name from two folders, the second at 0,0, and removes the
// second entry first. Together they cover both orders of removal.
const SharedNameCase kSharedNames[] = {
    {"SameProfileTwice", {"park.scp", "park.scp"}, {{2.35, 48.85}, {2.35, 48.85}}, {"park", "park (2)"}, 0},
    {"TwoConversionsProfiles",
     {"site/tilesetS3MB.scp", "leftover/tilesetS3MB.scp"},
     {{113.3, 22.5}, {0.0, 0.0}},
     {"tilesetS3MB", "tilesetS3MB (2)"},
     1},
};

// Lets gtest print a case by its name rather than as raw bytes in failure messages.
void PrintTo(const SharedNameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The root of every path from the node up through the scene graph: the scene's own root while
// the node is drawn, the node itself once it has left the scene.
std::set<const osg::Node*> RootsAbove(osg::Node& node)
{
    // getParentalNodePaths gives one path per route up to a root, each starting at that root. A
    // node with no parents gives a single path holding only itself.
    std::set<const osg::Node*> roots;
    for (const osg::NodePath& path : node.getParentalNodePaths())
        roots.insert(path.front());
    return roots;
}

class SharedNameTest : public LayerTreeTest, public ::testing::WithParamInterface<SharedNameCase>
{
protected:
    const SharedNameCase& Case() const { return GetParam(); }

    // The two subfolders are made for the second case's files. Each profile is written at its
    // place, then the layers are loaded one at a time. Each layer and its node are kept by list
    // index.
    void SetUp() override
    {
        LayerTreeTest::SetUp();
        ASSERT_TRUE(QDir(mFolder.path()).mkpath("site"));
        ASSERT_TRUE(QDir(mFolder.path()).mkpath("leftover"));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(WriteFile(Path(Case().files[i]), ModelProfile(Case().places[i][0], Case().places[i][1])));
        // The spy starts before the loads, so it sees every SgnLayer3DPtr from here on, including
        // those from the later properties calls.
        mSpy.reset(new QSignalSpy(&mWindow, SIGNAL(SgnLayer3DPtr(Layer3DPtr))));
        for (int i = 0; i < 2; ++i) {
            AddLocal(Path(Case().files[i]));
            // The view goes to the cache just added, not to the one listed before it.
            const CameraState target = TheScene()->GetFlyingOperator()->GetFlightTarget();
            EXPECT_NEAR(target.longitude, Case().places[i][0], 0.05);
            EXPECT_NEAR(target.latitude, Case().places[i][1], 0.05);
            // By index, as the list holds them: independent of the names the lookups use.
            mLayers[i] = TheScene()->GetLayer3Ds()->GetItem(NerqVariant(i), false);
            ASSERT_TRUE(mLayers[i]->IsValid());
            // Each node is held by ref_ptr so it outlives its removal from the scene, and
            // RootsAbove can still walk it after Remove.
            mNodes[i] = mLayers[i]->GetNode();
        }
        // Both layers should hang under one scene root, which Drawn() then tests for. ASSERT_NE
        // rules out a parentless node counting as its own root.
        const std::set<const osg::Node*> roots = RootsAbove(*mNodes[0]);
        ASSERT_EQ(roots.size(), 1u);
        mSceneRoot = *roots.begin();
        ASSERT_NE(mSceneRoot, mNodes[0].get());
    }

    // Drawn needs both conditions: the node still reaches the scene root and the layer reports
    // itself visible.
    bool Drawn(int layer) { return RootsAbove(*mNodes[layer]).count(mSceneRoot) > 0 && mLayers[layer]->GetIsVisible(); }
    // Matches a model leaf by exact text. Returns null when there is none, which every caller
    // asserts against.
    QTreeWidgetItem* Entry(const char* text)
    {
        QTreeWidgetItem* group = Group(mWindow, kS3M);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->text(0) == U(text))
                return group->child(i);
        return nullptr;
    }

    // The entry reaches its own layer: the properties get that layer, a click flies to it, and
    // unticking hides it alone.
    void ExpectReaches(int layer, int other)
    {
        SCOPED_TRACE(Case().entries[layer]);
        QTreeWidgetItem* entry = Entry(Case().entries[layer]);
        ASSERT_NE(entry, nullptr);
        TreeOf(mWindow)->setCurrentItem(entry);
        Invoke("On_LayerAttribute_Triggered");
        ASSERT_FALSE(mSpy->isEmpty());
        EXPECT_EQ(mSpy->takeLast().at(0).value<Layer3DPtr>(), mLayers[layer]);

        emit TreeOf(mWindow)->itemClicked(entry, 0);
        const CameraState target = TheScene()->GetFlyingOperator()->GetFlightTarget();
        EXPECT_NEAR(target.longitude, Case().places[layer][0], 0.05);
        EXPECT_NEAR(target.latitude, Case().places[layer][1], 0.05);

        // The other layer's state is captured beforehand and compared, instead of being assumed
        // visible.
        const bool otherShown = mLayers[other]->GetIsVisible();
        entry->setCheckState(0, Qt::Unchecked);
        emit TreeOf(mWindow)->itemClicked(entry, 0);
        EXPECT_FALSE(mLayers[layer]->GetIsVisible());
        EXPECT_EQ(mLayers[other]->GetIsVisible(), otherShown);
        entry->setCheckState(0, Qt::Checked);
        emit TreeOf(mWindow)->itemClicked(entry, 0);
        EXPECT_TRUE(Drawn(layer));
    }

    // Removes through the current entry, the same way the other removal tests do.
    void Remove(int layer)
    {
        QTreeWidgetItem* entry = Entry(Case().entries[layer]);
        ASSERT_NE(entry, nullptr);
        TreeOf(mWindow)->setCurrentItem(entry);
        Invoke("RemoveLayer");
    }

    // A pointer, because the spy can only be made in SetUp, once the window exists.
    std::unique_ptr<QSignalSpy> mSpy;
    Layer3DPtr mLayers[2];
    osg::ref_ptr<osg::Node> mNodes[2];
    const osg::Node* mSceneRoot = nullptr;
};

TEST_P(SharedNameTest, EachLayerHasAnEntryThatReachesItAlone)
{
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({U(Case().entries[0]), U(Case().entries[1])}));
    EXPECT_TRUE(Drawn(0));
    EXPECT_TRUE(Drawn(1));
    ExpectReaches(0, 1);
    ExpectReaches(1, 0);

    // gone comes from the case and kept is the other index: 0 goes with 1, and 1 with 0.
    const int gone = Case().removedFirst, kept = 1 - gone;
    Remove(gone);
    EXPECT_EQ(Leaves(mWindow, kS3M), QStringList({U(Case().entries[kept])}));
    EXPECT_FALSE(mLayers[gone]->IsValid());
    // A node detached from every parent has itself as its only root.
    EXPECT_EQ(RootsAbove(*mNodes[gone]), std::set<const osg::Node*>({mNodes[gone].get()})) << "nothing of it is drawn";
    EXPECT_TRUE(mLayers[kept]->IsValid());
    EXPECT_TRUE(Drawn(kept));
    ExpectReaches(kept, gone);

    Remove(kept);
    EXPECT_TRUE(Leaves(mWindow, kS3M).isEmpty());
    EXPECT_EQ(TheScene()->GetLayer3Ds()->GetCount(), 0);
    EXPECT_EQ(RootsAbove(*mNodes[kept]), std::set<const osg::Node*>({mNodes[kept].get()}));
}

// The suffix comes from the case's name field, giving for example
// LayerTree/SharedNameTest.EachLayerHasAnEntryThatReachesItAlone/SameProfileTwice.
INSTANTIATE_TEST_SUITE_P(LayerTree, SharedNameTest, ::testing::ValuesIn(kSharedNames),
                         [](const ::testing::TestParamInfo<SharedNameCase>& info) { return std::string(info.param.name); });

} // namespace
