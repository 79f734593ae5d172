// The 3D view: which engine handler each mouse event reaches, with which modifier word, point
// and wheel delta; sizes passed to the engine; and the cursor shapes.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>

#include <engine/SceneControl.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <vector>

using namespace viewertest;

namespace {

// A view that writes down every handler call before passing it on to the engine.
class RecordingView : public EarthController
{
public:
    // One recorded engine call: the handler's name, the modifier word, the truncated point and the
    // wheel delta. operator== lets EXPECT_EQ compare whole vectors of calls.
    struct Call
    {
        std::string handler;
        unsigned int word;
        int x, y;
        short delta;
        bool operator==(const Call& o) const
        {
            return handler == o.handler && word == o.word && x == o.x && y == o.y && delta == o.delta;
        }
    };
    std::vector<Call> calls;

protected:
    void CallEngine(MouseCall call, unsigned int word, const NerqPoint& point, short delta) override
    {
        // The table is indexed by MouseCall's integer value, so its order has to follow that
        // enum's order.
        static const char* const names[] = {"OnLButtonDown", "OnLButtonUp", "OnLButtonDblClk", "OnRButtonDown",
                                            "OnRButtonUp", "OnRButtonDblClk", "OnMButtonDown", "OnMButtonUp",
                                            "OnMouseMove", "OnMouseWheel", "OnMouseLeave"};
        calls.push_back({names[static_cast<int>(call)], word, point.x, point.y, delta});
        // Forwarding to the base keeps the engine's behaviour intact, so the cursor and size
        // checks see real engine state.
        EarthController::CallEngine(call, word, point, delta);
    }
};

// GoogleTest finds this through argument-dependent lookup and uses it to print a Call when an
// expectation fails.
void PrintTo(const RecordingView::Call& c, std::ostream* os)
{
    *os << c.handler << "(" << c.word << ", " << c.x << "," << c.y << ", " << c.delta << ")";
}

class EarthControllerTest : public ::testing::Test
{
protected:
    // The widgets built by every test need the application object, so it is made once per suite.
    static void SetUpTestSuite() { EnsureApplication(); }

    static void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers, QPoint at)
    {
        // The event carries both the button that changed and the buttons held. sendEvent delivers
        // it synchronously, so the calls are recorded before Mouse returns.
        QMouseEvent event(type, QPointF(at), button, held, modifiers);
        QApplication::sendEvent(&w, &event);
    }
};

TEST_F(EarthControllerTest, ModifierWordHoldsShiftControlAndMetaOnly)
{
    // Shift sets bit 1, Control bit 2 and Meta bit 4. Alt, Keypad and GroupSwitch add nothing, so
    // all four modifiers together give 1 + 2 + 4 = 7.
    const struct { Qt::KeyboardModifiers modifiers; unsigned int word; } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::ShiftModifier | Qt::ControlModifier, 3},
        {Qt::MetaModifier, 4},
        {Qt::AltModifier, 0},
        {Qt::KeypadModifier | Qt::GroupSwitchModifier, 0},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EarthController::ModifierWord(c.modifiers), c.word) << int(c.modifiers);
}

TEST_F(EarthControllerTest, ButtonsReachTheirHandlers)
{
    using Call = RecordingView::Call;
    const struct
    {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        std::vector<Call> expected;
    } cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier, {{"OnLButtonDown", 1, 12, 34, 0}}},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::ControlModifier, {{"OnRButtonDown", 2, 12, 34, 0}}},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MetaModifier, {{"OnMButtonDown", 4, 12, 34, 0}}},
        {QEvent::MouseButtonPress, Qt::BackButton, Qt::NoModifier, {}},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::AltModifier, {{"OnLButtonUp", 0, 12, 34, 0}}},
        {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoModifier, {{"OnRButtonUp", 0, 12, 34, 0}}},
        {QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier,
         {{"OnMButtonUp", 3, 12, 34, 0}}},
        {QEvent::MouseButtonRelease, Qt::ForwardButton, Qt::NoModifier, {}},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::NoModifier, {{"OnLButtonDblClk", 0, 12, 34, 0}}},
        {QEvent::MouseButtonDblClick, Qt::RightButton, Qt::ShiftModifier, {{"OnRButtonDblClk", 1, 12, 34, 0}}},
        {QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "event " << c.type << " button " << c.button);
        // A fresh view per case keeps `calls` holding only that case's event.
        RecordingView view;
        Mouse(view, c.type, c.button, Qt::NoButton, c.modifiers, QPoint(12, 34));
        EXPECT_EQ(view.calls, c.expected);
    }
}

TEST_F(EarthControllerTest, PressAndReleaseSetTheHandCursor)
{
    // Any button closes the hand, also one the engine is not told about.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::BackButton}) {
        RecordingView view;
        Mouse(view, QEvent::MouseButtonPress, button, button, Qt::NoModifier, QPoint(1, 1));
        EXPECT_EQ(view.cursor().shape(), Qt::ClosedHandCursor);
        Mouse(view, QEvent::MouseButtonRelease, button, Qt::NoButton, Qt::NoModifier, QPoint(1, 1));
        EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    }
}

TEST_F(EarthControllerTest, ShiftDragSendsEachMoveTwice)
{
    using Call = RecordingView::Call;
    RecordingView view;
    Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 12));
    Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, QPoint(15, 12));
    // A move without a button held (only with mouse tracking, which the view leaves off) reaches it once.
    EXPECT_FALSE(view.hasMouseTracking());
    // Without mouse tracking, Qt delivers no move event while no button is held.
    view.setMouseTracking(true);
    Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier, QPoint(20, 22));
    const std::vector<Call> expected = {
        {"OnLButtonDown", 1, 10, 10, 0}, {"OnMouseMove", 1, 15, 12, 0}, {"OnMouseMove", 1, 15, 12, 0},
        {"OnLButtonUp", 1, 15, 12, 0},   {"OnMouseMove", 0, 20, 22, 0},
    };
    EXPECT_EQ(view.calls, expected);
}

TEST_F(EarthControllerTest, WheelPassesDeltaAndTruncatedPoint)
{
    using Call = RecordingView::Call;
    // Points are truncated toward zero: 10.7 → 10, -3.2 → -3, -0.9 → 0, 5.99 → 5. In the third
    // case, a horizontal angle of -360 with a vertical angle of 15 reaches the engine as -360.
    const struct { QPointF at; QPoint angle; Qt::KeyboardModifiers modifiers; Call expected; } cases[] = {
        {QPointF(10.7, -3.2), QPoint(0, 120), Qt::NoModifier, {"OnMouseWheel", 0, 10, -3, 120}},
        {QPointF(-0.9, 5.99), QPoint(0, -240), Qt::ControlModifier, {"OnMouseWheel", 2, 0, 5, -240}},
        {QPointF(3, 4), QPoint(-360, 15), Qt::NoModifier, {"OnMouseWheel", 0, 3, 4, -360}},
    };
    for (const auto& c : cases) {
        RecordingView view;
        QWheelEvent event(c.at, c.at, QPoint(), c.angle, Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
        // The event starts ignored, so isAccepted() being true afterwards shows that the view
        // itself accepted it.
        event.ignore();
        QApplication::sendEvent(&view, &event);
        EXPECT_TRUE(event.isAccepted());
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0], c.expected);
    }
}

TEST_F(EarthControllerTest, LeaveAlwaysSendsWordZeroAndTheOrigin)
{
    using Call = RecordingView::Call;
    RecordingView view;
    Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, QPoint(40, 50));
    // Clearing drops the press, so only the leave call is compared. The press's Control word and
    // point do not carry over.
    view.calls.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.calls, std::vector<Call>({{"OnMouseLeave", 0, 0, 0, 0}}));
}

TEST_F(EarthControllerTest, ResizeTellsTheEngineTheNewSize)
{
    RecordingView view;
    view.resize(640, 480);
    view.show();
    // The resize events are delivered only when the event loop runs, so the engine's size is read
    // after processEvents.
    QApplication::processEvents();
    EXPECT_EQ(view.GetSceneControl()->GetWidth(), 640);
    EXPECT_EQ(view.GetSceneControl()->GetHeight(), 480);
    view.resize(333, 222);
    QApplication::processEvents();
    EXPECT_EQ(view.GetSceneControl()->GetWidth(), 333);
    EXPECT_EQ(view.GetSceneControl()->GetHeight(), 222);
}

TEST_F(EarthControllerTest, KeyPressesStopAtTheView)
{
    RecordingView view;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    key.accept();
    QApplication::sendEvent(&view, &key);
    // The base handler would have ignored the event and passed it on to the parent.
    EXPECT_TRUE(key.isAccepted());
    // The arrow key reaches no engine handler.
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(EarthControllerTest, EngineCursorShapesMapToToolkitCursors)
{
    // Shapes not listed in the mapping, including 0, 2, 24 and -1, fall back to the arrow cursor.
    const struct { int shape; Qt::CursorShape cursor; } cases[] = {
        {1, Qt::BusyCursor},          {4, Qt::OpenHandCursor},       {8, Qt::PointingHandCursor},
        {9, Qt::PointingHandCursor},  {10, Qt::PointingHandCursor},  {13, Qt::PointingHandCursor},
        {20, Qt::CrossCursor},        {22, Qt::IBeamCursor},         {25, Qt::SizeVerCursor},
        {26, Qt::SizeHorCursor},      {27, Qt::SizeFDiagCursor},     {28, Qt::SizeBDiagCursor},
        {48, Qt::SplitHCursor},       {49, Qt::SplitVCursor},        {50, Qt::OpenHandCursor},
        {0, Qt::ArrowCursor},         {2, Qt::ArrowCursor},          {24, Qt::ArrowCursor},
        {-1, Qt::ArrowCursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EarthController::CursorForEngineShape(c.shape), c.cursor) << c.shape;

    RecordingView view;
    // UpdateCursor reads the engine's current shape and sets the view's cursor to its mapped
    // toolkit cursor.
    view.UpdateCursor();
    EXPECT_EQ(view.cursor().shape(), EarthController::CursorForEngineShape(view.GetSceneControl()->Get3DCursorShape()));
}

} // namespace
