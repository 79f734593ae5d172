// A click of the X server on the Cancel of the add-layer panel's wait, while the engine waits for
// a scene service that never answers: the click is taken although the engine holds the
// window's other input back, and the loading ends at once.
#include "ShownWindow.h"

#include <panels/AddLayers.h>

#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/RequireDisplay.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

#include <X11/Xlib.h>

using namespace viewertest;

namespace {

// Presses and releases the left button at a point of a native window, through the X server as
// a user's click comes.
void ClickThroughTheServer(QWidget* widget, QPoint inWidget)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    QWidget* top = widget->window();
    const QPoint local = widget->mapTo(top, inWidget);
    const QPoint global = widget->mapToGlobal(inWidget);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = static_cast<Window>(top->winId());
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = local.x();
        event.xbutton.y = local.y();
        event.xbutton.x_root = global.x();
        event.xbutton.y_root = global.y();
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, event.xbutton.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
    }
    XFlush(display);
    XCloseDisplay(display);
}

TEST(ServiceWaitInput, TheWaitsCancelTakesAClickWhileTheServiceIsWaitedFor)
{
    EnsureApplication();
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Velmor_Qt window;
    SceneControl* control = ShowOnDisplay(window, 900, 600);
    ASSERT_NE(control, nullptr);
    control->SetNetworkTimeout(8000);

    ModalCatcher catcher;
    catcher.Run([&] { QMetaObject::invokeMethod(&window, "On_AddLayers_Triggered"); });
    AddLayers* panel = window.findChild<AddLayers*>();
    panel->findChild<QTabWidget*>("AddlayerTabWidgetTab")->setCurrentIndex(1);
    panel->findChild<QLineEdit*>("LayerURLlineEdit")->setText(QString("http://127.0.0.1:%1/demo").arg(silent.serverPort()));
    panel->findChild<QLineEdit*>("SceneNamelineEdit")->setText("CBD");

    // Once the wait is on the screen, its Cancel is clicked through the server at every round of
    // the presser until the wait goes: a click that comes before the server delivers to the new
    // window is not lost to the test, and the loading's time limit is far away.
    int clicks = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QProgressDialog* wait = panel->findChild<QProgressDialog*>("ServiceLoadingDialog");
        if (!wait || !wait->isVisible() || !wait->windowHandle() || !wait->windowHandle()->isExposed())
            return;
        QPushButton* cancel = wait->findChild<QPushButton*>();
        ClickThroughTheServer(cancel, cancel->rect().center());
        ++clicks;
    });
    presser.start(50);
    QElapsedTimer clock;
    clock.start();
    catcher.Run([&] { panel->findChild<QPushButton*>("AddButton")->click(); });
    presser.stop();

    EXPECT_GE(clicks, 1);
    EXPECT_LT(clock.elapsed(), 8000) << "the click waited until the loading's time limit";
    EXPECT_TRUE(catcher.Boxes().isEmpty()) << catcher.BoxTexts().join('|').toStdString();
    EXPECT_EQ(SceneOf(window)->GetLayer3Ds()->GetCount(), 0);
}

} // namespace
