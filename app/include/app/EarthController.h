// The 3D view: owns the scene engine's control, lets it draw into the widget's native window,
// and passes mouse, wheel, leave and size events on to it.
#pragma once

#include <base/NerqPoint.h>

#include <QWidget>

class QPaintEngine;
class Scene;
class SceneControl;

class EarthController : public QWidget
{
    Q_OBJECT

public:
    explicit EarthController(QWidget* parent = nullptr);
    // Releases the engine's graphics while the native window they belong to still exists.
    ~EarthController() override;

    SceneControl* GetSceneControl() const { return mSceneControl; }
    // The control's scene; null when there is no control.
    Scene* GetScene() const;
    // Takes the widget's cursor from the engine's cursor shape.
    void UpdateCursor();

    // The engine draws the whole widget itself: Qt paints nothing over it.
    QPaintEngine* paintEngine() const override { return nullptr; }

    // The engine's modifier word: Shift 1, Control 2, Meta 4; other modifiers are not passed.
    static unsigned int ModifierWord(Qt::KeyboardModifiers modifiers);
    // The toolkit cursor standing for one of the engine's cursor shapes.
    static Qt::CursorShape CursorForEngineShape(int shape);

protected:
    // The engine's mouse handlers, one for each kind of event the view passes on.
    enum class MouseCall
    {
        LButtonDown, LButtonUp, LButtonDblClk,
        RButtonDown, RButtonUp, RButtonDblClk,
        MButtonDown, MButtonUp,
        MouseMove, MouseWheel, MouseLeave
    };
    // The one place where mouse input reaches the engine; the delta is the wheel's only.
    virtual void CallEngine(MouseCall call, unsigned int word, const NerqPoint& point, short delta = 0);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Exposes of the native window (shown, or uncovered by another window) ask the engine for a
    // frame, also while the widget's updates are off.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Created with the view and never deleted: the engine's control lives to the end of the process.
    SceneControl* mSceneControl = nullptr;
};
