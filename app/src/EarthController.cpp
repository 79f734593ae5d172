// The 3D view: engine control set-up and the translation of input events into handler calls.
#include <app/EarthController.h>

#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <QMouseEvent>
#include <QWindow>
#include <QWheelEvent>

#include <cstdlib>

namespace {

NerqPoint PointOf(const QMouseEvent* event)
{
    return NerqPoint(event->x(), event->y());
}

// The single-axis wheel step: the larger of the two angle deltas, as a plain mouse wheel gives it.
int WheelDelta(const QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    return std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
}

} // namespace

EarthController::EarthController(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
    // The engine paints every pixel of the native window; the toolkit must not clear it.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    mSceneControl = new SceneControl;
    mSceneControl->Initialize(static_cast<std::uintptr_t>(winId()));
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

EarthController::~EarthController()
{
    if (mSceneControl)
        mSceneControl->ReleaseGraphics();
}

Scene* EarthController::GetScene() const
{
    if (!mSceneControl)
        return nullptr;
    // The control keeps its scene, so the pointer outlives the handle.
    return mSceneControl->GetScene().get();
}

unsigned int EarthController::ModifierWord(Qt::KeyboardModifiers modifiers)
{
    unsigned int word = 0;
    if (modifiers & Qt::ShiftModifier)
        word |= 1;
    if (modifiers & Qt::ControlModifier)
        word |= 2;
    if (modifiers & Qt::MetaModifier)
        word |= 4;
    return word;
}

Qt::CursorShape EarthController::CursorForEngineShape(int shape)
{
    switch (shape) {
    case 1: return Qt::BusyCursor;
    case 4: return Qt::OpenHandCursor;
    case 8: case 9: case 10: case 13: return Qt::PointingHandCursor;
    case 20: return Qt::CrossCursor;
    case 22: return Qt::IBeamCursor;
    case 25: return Qt::SizeVerCursor;
    case 26: return Qt::SizeHorCursor;
    case 27: return Qt::SizeFDiagCursor;
    case 28: return Qt::SizeBDiagCursor;
    case 48: return Qt::SplitHCursor;
    case 49: return Qt::SplitVCursor;
    case 50: return Qt::OpenHandCursor;
    default: return Qt::ArrowCursor;
    }
}

void EarthController::UpdateCursor()
{
    setCursor(CursorForEngineShape(static_cast<int>(mSceneControl->Get3DCursorShape())));
}

void EarthController::CallEngine(MouseCall call, unsigned int word, const NerqPoint& point, short delta)
{
    SceneControl& control = *mSceneControl;
    switch (call) {
    case MouseCall::LButtonDown: control.OnLButtonDown(word, point); break;
    case MouseCall::LButtonUp: control.OnLButtonUp(word, point); break;
    case MouseCall::LButtonDblClk: control.OnLButtonDblClk(word, point); break;
    case MouseCall::RButtonDown: control.OnRButtonDown(word, point); break;
    case MouseCall::RButtonUp: control.OnRButtonUp(word, point); break;
    case MouseCall::RButtonDblClk: control.OnRButtonDblClk(word, point); break;
    case MouseCall::MButtonDown: control.OnMButtonDown(word, point); break;
    case MouseCall::MButtonUp: control.OnMButtonUp(word, point); break;
    case MouseCall::MouseMove: control.OnMouseMove(word, point); break;
    case MouseCall::MouseWheel: control.OnMouseWheel(word, delta, point); break;
    case MouseCall::MouseLeave: control.OnMouseLeave(word, point); break;
    }
}

void EarthController::mousePressEvent(QMouseEvent* event)
{
    setCursor(Qt::ClosedHandCursor);
    const unsigned int word = ModifierWord(event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: CallEngine(MouseCall::LButtonDown, word, PointOf(event)); break;
    case Qt::RightButton: CallEngine(MouseCall::RButtonDown, word, PointOf(event)); break;
    case Qt::MiddleButton: CallEngine(MouseCall::MButtonDown, word, PointOf(event)); break;
    default: break;
    }
    QWidget::mousePressEvent(event);
    event->accept();
}

void EarthController::mouseReleaseEvent(QMouseEvent* event)
{
    setCursor(Qt::OpenHandCursor);
    const unsigned int word = ModifierWord(event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: CallEngine(MouseCall::LButtonUp, word, PointOf(event)); break;
    case Qt::MiddleButton: CallEngine(MouseCall::MButtonUp, word, PointOf(event)); break;
    case Qt::RightButton: CallEngine(MouseCall::RButtonUp, word, PointOf(event)); break;
    default: break;
    }
    QWidget::mouseReleaseEvent(event);
}

void EarthController::mouseDoubleClickEvent(QMouseEvent* event)
{
    const unsigned int word = ModifierWord(event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: CallEngine(MouseCall::LButtonDblClk, word, PointOf(event)); break;
    case Qt::RightButton: CallEngine(MouseCall::RButtonDblClk, word, PointOf(event)); break;
    default: break;
    }
    // The base handler would pass the double click on as a press; a middle double click reaches
    // no engine handler at all, and the other buttons reach only their double-click handlers.
    event->accept();
}

void EarthController::mouseMoveEvent(QMouseEvent* event)
{
    const unsigned int word = ModifierWord(event->modifiers());
    // A drag reaches the engine twice per move, as it always has; the engine's navigation
    // takes the second, zero-length step in its stride.
    if (event->buttons() != Qt::NoButton)
        CallEngine(MouseCall::MouseMove, word, PointOf(event));
    CallEngine(MouseCall::MouseMove, word, PointOf(event));
    QWidget::mouseMoveEvent(event);
}

void EarthController::wheelEvent(QWheelEvent* event)
{
    const QPointF position = event->position();
    const NerqPoint point(static_cast<int>(position.x()), static_cast<int>(position.y()));
    CallEngine(MouseCall::MouseWheel, ModifierWord(event->modifiers()), point,
               static_cast<short>(WheelDelta(event)));
    QWidget::wheelEvent(event);
    event->accept();
}

void EarthController::keyPressEvent(QKeyEvent*)
{
    // Key presses stop at the view: the engine has no keyboard navigation.
}

void EarthController::leaveEvent(QEvent* event)
{
    CallEngine(MouseCall::MouseLeave, 0, NerqPoint(0, 0));
    QWidget::leaveEvent(event);
}

void EarthController::resizeEvent(QResizeEvent* event)
{
    if (mSceneControl)
        mSceneControl->OnSize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

bool EarthController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && mSceneControl)
        mSceneControl->RequestFrame();
    return QWidget::eventFilter(watched, event);
}
