// Each panel shown over the real main window while the globe is drawn, and used there: the
// frames go on and nothing breaks.
#include "PanelTestSupport.h"
#include "ViewerTestSupport.h"

#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/LayerAttribute.h>
#include <panels/PixmapLabel.h>
#include <panels/SceneAttribute.h>

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/RequireDisplay.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <memory>

using namespace viewertest;

namespace {

// A GUI test: it needs a real window, a running draw loop and each panel shown on screen in turn.
TEST(PanelsOverViewTest, EachPanelShowsOverTheDrawnGlobe)
{
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    paneltest::EnsureApplication();
    Velmor_Qt window;
    window.resize(1024, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EarthController* view = ViewOf(window);
    SceneControl* control = view->GetSceneControl();
    // The draw loop must already run, or the frame-count waits below could never succeed.
    ASSERT_TRUE(control->IsDrawing());

    // Parented to the window, so Qt deletes the panels together with it.
    auto* addLayers = new AddLayers(&window);
    auto* baseMaps = new BaseMaps(&window);
    auto* layerAttribute = new LayerAttribute(&window);
    auto* sceneAttribute = new SceneAttribute(&window);
    auto* flyController = new FlyController(&window);
    // Only these three panels are given the view; AddLayers and LayerAttribute are not.
    baseMaps->GetEarthController(view);
    sceneAttribute->GetEarthController(view);
    flyController->GetEarthController(view);

    // Pairs a panel with the one action that uses it; the name labels failures through
    // SCOPED_TRACE.
    struct Step
    {
        const char* name;
        QWidget* panel;
        std::function<void()> use;
    };
    const Step steps[] = {
        {"AddLayers", addLayers, [&] { paneltest::LeftClick(addLayers->findChildren<PixmapLabel*>().front()); }},
        {"BaseMaps", baseMaps,
         [&] {
             // Every tile named "OpenStreetMaps" is clicked; if none matches, nothing is clicked.
             for (PixmapLabel* tile : baseMaps->findChildren<PixmapLabel*>())
                 if (tile->GetSceneName() == "OpenStreetMaps")
                     paneltest::LeftClick(tile);
         }},
        {"LayerAttribute", layerAttribute,
         [&] {
             // Layer 0 is handed to the panel before its combo changes, so index 2 reaches that
             // layer and the final check reads it as cull mode 2.
             layerAttribute->GetLayer3DPtr(view->GetScene()->GetLayer3Ds()->GetItem(NerqVariant(0)));
             paneltest::Child<QComboBox>(layerAttribute, "RenderModecomboBox")->setCurrentIndex(2);
         }},
        {"SceneAttribute", sceneAttribute,
         [&] { paneltest::Child<QCheckBox>(sceneAttribute, "StarCheckBox")->setChecked(true); }},
        {"FlyController", flyController,
         [&] { paneltest::Child<QCheckBox>(flyController, "LoopCheckBox")->setChecked(true); }},
    };
    // Each panel is shown at the same spot and hidden before the next, so one panel at a time sits
    // over the globe.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.panel->move(window.mapToGlobal(QPoint(10, 80)));
        s.panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.panel));
        s.use();
        // Frames are counted after the action, so at least three must be drawn after it: from 120
        // the wait lasts until 123.
        const long long frames = control->GetFrameCount();
        EXPECT_TRUE(WaitUntil([&] { return control->GetFrameCount() >= frames + 3; }));
        EXPECT_TRUE(s.panel->isVisible());
        s.panel->hide();
    }
    // The render mode chosen for LayerAttribute must still be on layer 0 after all the panels are
    // gone.
    EXPECT_EQ(view->GetScene()->GetLayer3Ds()->GetItem(NerqVariant(0))->GetCullMode(), 2u);
}

} // namespace
