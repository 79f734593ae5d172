// The frame every panel with a close button shares: frameless window, the close button's place
// and effect, and dragging with the left mouse button only.
#include "PanelTestSupport.h"

#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/LayerAttribute.h>
#include <panels/SceneAttribute.h>

#include <QToolButton>

#include <functional>
#include <memory>

using namespace paneltest;

namespace {

// Each factory returns a new top-level panel that the test takes into a unique_ptr.
struct PanelCase
{
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
};

const PanelCase kPanels[] = {
    {"AddLayers", [] { return new AddLayers; }, QSize(480, 270)},
    {"FlyController", [] { return new FlyController; }, QSize(480, 244)},
    {"LayerAttribute", [] { return new LayerAttribute; }, QSize(370, 306)},
    {"SceneAttribute", [] { return new SceneAttribute; }, QSize(389, 239)},
};

class PanelFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(PanelFrameTest, FramelessWithACloseButtonThatHides)
{
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> panel(c.make());
        EXPECT_EQ(panel->size(), c.size);
        // Masks the two flags so other window flags do not affect the check.
        EXPECT_EQ(panel->windowFlags() & (Qt::Window | Qt::FramelessWindowHint), Qt::Window | Qt::FramelessWindowHint);
        QToolButton* close = Child<QToolButton>(panel.get(), "CloseButton");
        ASSERT_TRUE(close);
        // A 20 by 20 button 5 pixels in from the top and right edges; for a width of 480 it starts
        // at x = 455.
        EXPECT_EQ(close->geometry(), QRect(c.size.width() - 25, 5, 20, 20));
        EXPECT_EQ(close->toolTip(), "关闭");
        panel->show();
        close->click();
        EXPECT_TRUE(panel->isHidden());
    }
}

TEST_F(PanelFrameTest, LeftButtonDragsThePanel)
{
    struct Drag
    {
        const char* what;
        Qt::MouseButton button;   // Qt::NoButton: no press before the move
        QPoint moved;
    };
    // The press at (30, 10) is inside a panel at (100, 100); moving to (500, 400) must keep that
    // offset, giving (470, 390), while a right press or no press leaves the panel in place.
    const Drag drags[] = {
        {"left button", Qt::LeftButton, QPoint(470, 390)},
        {"right button", Qt::RightButton, QPoint(100, 100)},
        {"no press", Qt::NoButton, QPoint(100, 100)},
    };
    for (const PanelCase& c : kPanels)
        for (const Drag& d : drags) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.what);
            std::unique_ptr<QWidget> panel(c.make());
            panel->move(100, 100);
            if (d.button != Qt::NoButton)
                Press(panel.get(), d.button, QPoint(30, 10));
            MoveTo(panel.get(), QPoint(500, 400));
            EXPECT_EQ(panel->pos(), d.moved);
            // After the release MoveTo still reports the left button as held, so the panel must
            // track its own press to stay put.
            Release(panel.get(), d.button);
            MoveTo(panel.get(), QPoint(700, 700));
            EXPECT_EQ(panel->pos(), d.moved);
        }
}

TEST_F(PanelFrameTest, BaseMapStripHasNoCloseButton)
{
    BaseMaps strip;
    EXPECT_EQ(strip.size(), QSize(386, 122));
    // The strip starts hidden and, unlike the panels above, has no close button.
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(strip.findChild<QToolButton*>("CloseButton"), nullptr);
}

} // namespace
