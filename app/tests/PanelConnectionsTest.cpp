// Each connection between the window and its panels, used the way a user uses it: a widget of
// the panel is pressed and the window (or the engine the panel drives through the window's
// view) shows the effect. Each row fails when its one connection is missing.
#include "DialogTestSupport.h"
#include "ViewerTestSupport.h"

#include <app/LOGO.h>
#include <app/Velmor_Qt.h>

#include <conversion/DataTo3DTiles.h>
#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/LayerAttribute.h>
#include <panels/PixmapLabel.h>
#include <panels/SceneAttribute.h>

#include <engine/FlyManager.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneOption.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace viewertest;

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The route file for the fly-route row: one route with two stops.
const char* const kRoute =
    "<FlyRoutes>\n"
    "  <FlyRoute name=\"river\" speed=\"200\">\n"
    "    <Stop longitude=\"116.30\" latitude=\"39.90\" altitude=\"1500\" heading=\"0\" tilt=\"45\"/>\n"
    "    <Stop longitude=\"116.40\" latitude=\"39.95\" altitude=\"1200\" heading=\"30\" tilt=\"50\"/>\n"
    "  </FlyRoute>\n"
    "</FlyRoutes>\n";

class PanelConnectionsTest : public ::testing::Test
{
protected:
    // Points the user-scope settings at a temporary folder before any window reads them. It then
    // stores as demo host a loopback port that was listening only inside this block. Once closed
    // is destroyed, that port no longer accepts connections.
    static void SetUpTestSuite()
    {
        EnsureApplication();
        // The user's settings of this test program: the demo scenes' host is one that does not
        // answer.
        sSettings = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, sSettings->path());
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        QSettings("Dravelin", "Velmor").setValue("demos/host", QString("http://127.0.0.1:%1").arg(closed.serverPort()));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and the settings written into it.
        delete sSettings;
        sSettings = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(mFolder.isValid()); }

    template <typename Panel> Panel* PanelOf(Velmor_Qt& window)
    {
        // Finds the panel among the window's children. A missing panel fails the test and returns
        // null.
        Panel* panel = window.findChild<Panel*>();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Throws instead of returning null, so a renamed widget ends the row with its name in the
    // message. gtest reports the uncaught exception as a failure.
    template <typename T> static T* Widget(QWidget* panel, const char* name)
    {
        T* widget = panel->findChild<T*>(name);
        if (!widget)
            throw std::runtime_error(std::string("no widget ") + name);
        return widget;
    }
    // A real mouse click through QTest, run inside the catcher so any box or menu it raises is
    // collected.
    void Click(QWidget* widget, ModalCatcher& catcher)
    {
        catcher.Run([&] { QTest::mouseClick(widget, Qt::LeftButton); });
    }
    // A model cache the window can load.
    QString ModelCache(const char* name)
    {
        const QString path = mFolder.filePath(name);
        EXPECT_TRUE(WriteFile(path, ModelProfile(116.3, 39.9)));
        return path;
    }
    // Opens the add-layer panel from the tool strip and shows its tab.
    AddLayers* AddLayersOnTab(Velmor_Qt& window, ModalCatcher& catcher, int tab)
    {
        catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_AddLayers_Triggered"); });
        AddLayers* panel = PanelOf<AddLayers>(window);
        Widget<QTabWidget>(panel, "AddlayerTabWidgetTab")->setCurrentIndex(tab);
        return panel;
    }

    static QTemporaryDir* sSettings;
    QTemporaryDir mFolder;
};

QTemporaryDir* PanelConnectionsTest::sSettings = nullptr;

TEST_F(PanelConnectionsTest, EachConnectionCarriesWhatTheUserDid)
{
    // Each row names the one connection it exercises. use drives a fresh window and catcher
    // through it.
    struct Row
    {
        const char* connection;
        std::function<void(Velmor_Qt&, ModalCatcher&)> use;
    };
    const Row rows[] = {
        {"add-layer panel SgnAddOnlineLayer -> window AddOnlineLayer",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             AddLayers* panel = AddLayersOnTab(window, catcher, 0);
             // The first scene tile of the online tab is chosen before Add is pressed.
             Click(panel->findChildren<PixmapLabel*>().value(0), catcher);
             Click(Widget<QPushButton>(panel, "AddButton"), catcher);
             // The demo host does not answer: the window says so.
             ASSERT_EQ(catcher.Boxes().size(), 1);
             // The box must name the settings key, which shows the window used the host stored at
             // suite set-up.
             EXPECT_TRUE(catcher.Boxes()[0].text.contains("demos/host")) << catcher.Boxes()[0].text.toStdString();
         }},
        {"add-layer panel SgnAddCustomLayer -> window AddCustomLayer",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             AddLayers* panel = AddLayersOnTab(window, catcher, 1);
             // An empty address must lead to the same refusal text the window's AddCustomLayer
             // gives.
             Widget<QLineEdit>(panel, "LayerURLlineEdit")->clear();
             Click(Widget<QPushButton>(panel, "AddButton"), catcher);
             EXPECT_EQ(catcher.BoxTexts(), QStringList({U("加载失败!请确定服务地址正确！")}));
         }},
        {"add-layer panel SngAddLocalLayer -> window AddLocalLayer",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             AddLayers* panel = AddLayersOnTab(window, catcher, 2);
             // The typed path reaches AddLocalLayer, and the model leaf is named from the file
             // stem.
             Widget<QLineEdit>(panel, "filepathlineEdit")->setText(ModelCache("city.scp"));
             Click(Widget<QPushButton>(panel, "AddButton"), catcher);
             EXPECT_EQ(Leaves(window, "S3M图层"), QStringList({"city"}));
         }},
        {"conversion dialog SngAddLocalLayer -> window AddLocalLayer",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_DataTo3DTiles_Triggered"); });
             DataTo3DTiles* dialog = PanelOf<DataTo3DTiles>(window);
             // A converter that says it wrote the profile.
             const std::string profile = ModelCache("converted.scp").toStdString();
             ConverterTable converters;
             converters.osgbToS3MB = [profile](const NerqUnicodeString&, const NerqUnicodeString&) {
                 ConversionResult result;
                 result.filesWritten = 1;
                 result.profilePath = profile;
                 result.Finish();
                 return result;
             };
             dialog->SetConverters(converters);
             // The source path does not have to exist, because the stub ignores its arguments.
             dialogtest::ChooseRoad(*dialog, 1, "OSGB -> S3M");
             Widget<QLineEdit>(dialog, "mS3MBSrcEdit")->setText("/data/site.scp");
             Widget<QLineEdit>(dialog, "mS3MBOutputEdit")->setText(mFolder.path());
             Click(Widget<QPushButton>(dialog, "mTO3Dtiles"), catcher);
             EXPECT_EQ(Leaves(window, "S3M图层"), QStringList({"converted"}));
         }},
        {"window SgnEarthController -> scene-properties panel GetEarthController",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             SceneAttribute* panel = PanelOf<SceneAttribute>(window);
             QCheckBox* fps = Widget<QCheckBox>(panel, "FPSCheckBox");
             // Compared against the state before the click, so the row does not depend on the
             // default.
             const bool before = SceneOf(window)->GetSceneOption()->GetIsFPSVisible();
             Click(fps, catcher);
             EXPECT_EQ(fps->isChecked(), !before);
             EXPECT_EQ(SceneOf(window)->GetSceneOption()->GetIsFPSVisible(), !before);
         }},
        {"scene-properties panel SgnLOGOisVisible -> window SetLOGOisVisible",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             window.show();
             LOGO* logo = window.findChild<LOGO*>();
             QCheckBox* box = Widget<QCheckBox>(PanelOf<SceneAttribute>(window), "LOGOCheckBox");
             // Two clicks cover both directions: the logo is hidden exactly when the box is
             // unchecked.
             for (int i = 0; i < 2; ++i) {
                 Click(box, catcher);
                 EXPECT_EQ(logo->isHidden(), !box->isChecked());
             }
         }},
        {"window SgnLayer3DPtr -> layer-properties panel GetLayer3DPtr",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             catcher.Run([&] {
                 QMetaObject::invokeMethod(&window, "AddLocalLayer", Q_ARG(QString, ModelCache("city.scp")));
             });
             TreeOf(window)->setCurrentItem(Group(window, "S3M图层")->child(0));
             // The properties action is triggered inside the catcher, so anything it opens is
             // collected. Index 0 below is the only layer loaded.
             for (QAction* action : window.findChildren<QAction*>())
                 if (action->text() == U("图层属性"))
                     catcher.Run([&] { action->trigger(); });
             LayerAttribute* panel = PanelOf<LayerAttribute>(window);
             ASSERT_FALSE(panel->isHidden());
             Layer3DPtr layer = SceneOf(window)->GetLayer3Ds()->GetItem(NerqVariant(0));
             ASSERT_TRUE(layer->GetIsVisible());
             Click(Widget<QCheckBox>(panel, "IsVisibleCheckBox"), catcher);
             EXPECT_FALSE(layer->GetIsVisible());
         }},
        {"window SgnEarthController -> fly-route panel GetEarthController",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             const QString route = mFolder.filePath("river.fpf");
             ASSERT_TRUE(WriteFile(route, kRoute));
             FlyController* panel = PanelOf<FlyController>(window);
             // AnswerFileDialog hands the route path to the file dialog the tool button opens.
             dialogtest::AnswerFileDialog([&] { Click(Widget<QWidget>(panel, "FlyRoutetoolButton"), catcher); },
                                          route);
             Click(Widget<QPushButton>(panel, "PlayButton"), catcher);
             EXPECT_TRUE(catcher.Boxes().isEmpty()) << catcher.BoxTexts().join('|').toStdString();
             // FS_Play shows that the route reached the engine's fly manager through the view the
             // panel was given.
             EXPECT_EQ(SceneOf(window)->GetFlyManager()->GetFlyStatus(), FS_Play);
         }},
        {"window SgnEarthController -> base-map panel GetEarthController",
         [&](Velmor_Qt& window, ModalCatcher& catcher) {
             catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_AddBaseMapsButton_Triggered"); });
             // Only the tile whose scene name is OpenStreetMaps is clicked. It must become the
             // first 3D layer, under that name.
             for (PixmapLabel* tile : PanelOf<BaseMaps>(window)->findChildren<PixmapLabel*>())
                 if (tile->GetSceneName() == "OpenStreetMaps")
                     Click(tile, catcher);
             Layer3DPtr map = SceneOf(window)->GetLayer3Ds()->GetItem(NerqVariant(0));
             ASSERT_TRUE(map && map->IsValid());
             EXPECT_EQ(map->GetNameUtf8(), "OpenStreetMaps");
         }},
    };
    // A new window and catcher for each row, so its one connection is the only thing behind the
    // effect. SCOPED_TRACE names the row in any failure.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.connection);
        Velmor_Qt window;
        ModalCatcher catcher;
        row.use(window, catcher);
    }
}

} // namespace
