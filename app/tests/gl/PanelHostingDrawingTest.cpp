// The tool strip and each panel it opens, drawn over the real globe under an X display; the
// picture of the globe with the data-conversion dialog open is kept for the README.
#include "ShownWindow.h"

#include <conversion/DataTo3DTiles.h>
#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/SceneAttribute.h>

#include <engine/FlyingOperator.h>
#include <engine/Scene.h>

#include <testdata/RequireDisplay.h>

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>

using namespace viewertest;

namespace {

// The share of pixels of a rectangle (in window coordinates) that differ clearly between the
// screen and the engine's own picture: what is drawn over the globe there.
double CoveredShare(const QImage& screen, const QImage& engine, const QRect& area)
{
    int changed = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!engine.valid(x, y) || !screen.valid(x, y))
                continue;
            const QColor p = screen.pixelColor(x, y), q = engine.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
            ++all;
        }
    return all ? double(changed) / all : 0.0;
}

TEST(PanelHostingDrawingTest, TheStripAndEachPanelShowOverTheGlobe)
{
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    EnsureApplication();
    Velmor_Qt window;
    SceneControl* control = ShowOnDisplay(window, 1024, 720);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsDrawing());
    // Near enough for the Earth to fill the view, so that what lies over it shows clearly.
    CameraState near;
    near.range = 2.0e6;
    SceneOf(window)->GetFlyingOperator()->SetCamera(near);

    auto screen = [&] {
        return ScreenPicture(window);
    };
    auto frames = [&](int count) {
        const long long start = control->GetFrameCount();
        return WaitUntil([&] { return control->GetFrameCount() >= start + count; });
    };
    ASSERT_TRUE(frames(3));

    // The strip, a window of its own in the window system, stays above the drawn view.
    QWidget* strip = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size() == 6)
            strip = child;
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return CoveredShare(screen(), control->ReadPixels(), strip->geometry()) > 0.5; }));

    const QList<QToolButton*> buttons = strip->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    const struct
    {
        int button;
        QWidget* panel;
    } rows[] = {
        {0, window.findChild<SceneAttribute*>()}, {1, TreeOf(window)},
        {2, window.findChild<AddLayers*>()},      {3, window.findChild<BaseMaps*>()},
        {5, window.findChild<FlyController*>()},  {4, window.findChild<DataTo3DTiles*>()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        ASSERT_NE(row.panel, nullptr);
        buttons[row.button]->click();
        EXPECT_TRUE(row.panel->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(row.panel));
        EXPECT_TRUE(frames(3)) << "the globe is still drawn";
        const QRect area(window.mapFromGlobal(row.panel->mapToGlobal(QPoint(0, 0))), row.panel->size());
        EXPECT_TRUE(WaitUntil([&] { return CoveredShare(screen(), control->ReadPixels(), area) > 0.5; }));
    }

    // The globe with the data-conversion dialog open, as the README shows it.
    QTest::qWait(300);
    screen().save(QString::fromUtf8(VELMOR_PANEL_PICTURE));
}

} // namespace
