// The main window: its set-up, the timer that draws frames, the placement of the tree and the
// logo, and the logo's visibility slot.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/LOGO.h>
#include <app/Velmor_Qt.h>

#include <engine/Layer3D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace viewertest;

namespace {

// No shared state. Each test builds its own window, so it sees the window exactly as construction
// leaves it.
class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(MainWindowTest, SetUpHostsTheViewTreeAndLogo)
{
    Velmor_Qt window;
    EXPECT_EQ(window.objectName(), "Velmor_QtClass");
    EXPECT_EQ(window.windowTitle(), "Dravelin Velmor");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    // The form's own central widget is replaced by the view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QWidget*>("centralWidget"), nullptr);

    EarthController* view = ViewOf(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &window);
    SceneControl* control = view->GetSceneControl();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->GetIsAlwaysUpdate());
    EXPECT_EQ(view->GetScene(), control->GetScene().get());
    EXPECT_EQ(view->GetScene()->GetName().ToStd(), "MyScnen");
    // The engine idles over the globe with an open hand.
    EXPECT_EQ(view->cursor().shape(), EarthController::CursorForEngineShape(control->Get3DCursorShape()));

    QTreeWidget* tree = TreeOf(window);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isHidden());
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(tree->styleSheet(), "QTreeWidget{background-color:rgb(0,0,0);font-size:17px;color:white;}");

    LOGO* logo = window.findChild<LOGO*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->isWindow());
    EXPECT_TRUE(logo->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(logo->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(logo->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(MainWindowTest, TimerDrawsAFrameEveryTwentyMilliseconds)
{
    Velmor_Qt window;
    // Only direct children are searched, so timers inside child widgets are not counted. There
    // must be exactly one, repeating at 20 ms.
    const QList<QTimer*> timers = window.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_EQ(timers[0]->interval(), 20);
    EXPECT_FALSE(timers[0]->isSingleShot());

    SceneControl* control = ViewOf(window)->GetSceneControl();
    const long long before = control->GetFrameCount();
    // Invoking timeout by name runs the connected slot at once, which draws exactly one frame.
    QMetaObject::invokeMethod(timers[0], "timeout");
    EXPECT_EQ(control->GetFrameCount(), before + 1);
    // The timer goes on drawing: frames come while the events run, however busy the machine.
    EXPECT_TRUE(WaitUntil([&] { return control->GetFrameCount() >= before + 4; }));
}

TEST_F(MainWindowTest, TreeAndLogoFollowTheWindow)
{
    Velmor_Qt window;
    window.show();
    window.resize(1200, 900);
    QApplication::processEvents();
    QTreeWidget* tree = TreeOf(window);
    // The tree's geometry is fixed in window coordinates at this 1200×900 size.
    EXPECT_EQ(tree->geometry(), QRect(0, 50, 200, 750));
    LOGO* logo = window.findChild<LOGO*>();
    EXPECT_EQ(logo->size(), QSize(190, 60));
    // The logo is its own top-level window, so its position is compared against a point mapped out
    // of the main window. After the main window moves, the logo must follow it.
    EXPECT_EQ(logo->pos(), window.mapToParent(QPoint(979, 799)));
    EXPECT_TRUE(logo->isVisible());

    window.move(window.pos() + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(logo->pos(), window.mapToParent(QPoint(979, 799)));
}

TEST_F(MainWindowTest, LogoSlotHidesOnTrueUntilTheWindowNextResizes)
{
    Velmor_Qt window;
    window.show();
    QApplication::processEvents();
    LOGO* logo = window.findChild<LOGO*>();
    ASSERT_TRUE(logo->isVisible());

    // true hides the logo and false shows it. A hide lasts only until the next resize, which shows
    // the logo again.
    QMetaObject::invokeMethod(&window, "SetLOGOisVisible", Q_ARG(bool, true));
    EXPECT_TRUE(logo->isHidden());
    QMetaObject::invokeMethod(&window, "SetLOGOisVisible", Q_ARG(bool, false));
    EXPECT_TRUE(logo->isVisible());

    QMetaObject::invokeMethod(&window, "SetLOGOisVisible", Q_ARG(bool, true));
    window.resize(900, 700);
    QApplication::processEvents();
    EXPECT_TRUE(logo->isVisible());
}

TEST_F(MainWindowTest, LayerPointerIsSentOnlyWhenThereIsACurrentLayer)
{
    Velmor_Qt window;
    QSignalSpy spy(&window, SIGNAL(SgnLayer3DPtr(Layer3DPtr)));
    // With no current layer, nothing is emitted. After one load, the emitted layer carries the
    // file's stem as its name.
    QMetaObject::invokeMethod(&window, "SendLayerPtr", Q_ARG(QTreeWidgetItem*, nullptr), Q_ARG(int, 0));
    EXPECT_EQ(spy.count(), 0);

    QTemporaryDir folder;
    const QString path = folder.path() + "/city.scp";
    ASSERT_TRUE(WriteFile(path, ModelProfile(116.3, 39.9)));
    QMetaObject::invokeMethod(&window, "AddLocalLayer", Q_ARG(QString, path));
    QMetaObject::invokeMethod(&window, "SendLayerPtr", Q_ARG(QTreeWidgetItem*, nullptr), Q_ARG(int, 0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Layer3DPtr>()->GetNameUtf8(), "city");
}

} // namespace
