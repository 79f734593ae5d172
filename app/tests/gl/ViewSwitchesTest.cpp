// Switches of the scene as the user sees them on the screen, over the main window's view.
#include "ShownWindow.h"

#include <engine/Scene.h>
#include <engine/SceneOption.h>

#include <testdata/RequireDisplay.h>

#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace viewertest;

namespace {

// The share of pixels of a region that differ clearly between two same-sized pictures.
double ChangedShare(const QImage& a, const QImage& b, const QRect& region)
{
    int changed = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
        }
    return double(changed) / (region.width() * region.height());
}

TEST(ViewSwitches, TheFrameRateShowsOnTheScreen)
{
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    EnsureApplication();
    std::unique_ptr<Velmor_Qt> window(new Velmor_Qt);
    SceneControl* control = ShowOnDisplay(*window, 640, 480);
    ASSERT_NE(control, nullptr);
    SceneOptionPtr option = SceneOf(*window)->GetSceneOption();
    auto screen = [&](bool frameRate) {
        option->SetIsFPSVisible(frameRate);
        const long long frames = control->GetFrameCount();
        WaitUntil([&] { return control->GetFrameCount() >= frames + 3; });
        return ScreenPicture(*window);
    };
    const QImage off = screen(false), on = screen(true);
    EXPECT_GT(ChangedShare(on, off, QRect(window->width() / 2 - 40, 0, 80, 24)), 0.05);
    EXPECT_EQ(ChangedShare(on, off, QRect(0, window->height() / 2, window->width(), window->height() / 2)), 0.0);
}

} // namespace
