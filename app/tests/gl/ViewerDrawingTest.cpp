// The real main window under an X display: the globe is drawn by the render timer, a model
// cache added through the window is flown to and drawn, and removing its layer takes it away.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include "S3mbCache.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>

using namespace viewertest;

namespace {

// The share of pixels in the middle half of two same-sized pictures that differ clearly.
double ChangedShare(const QImage& a, const QImage& b)
{
    const QRect middle(a.width() / 4, a.height() / 4, a.width() / 2, a.height() / 2);
    int changed = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
        }
    return double(changed) / (middle.width() * middle.height());
}

// Lets the timer draw until two pictures in a row agree (tiles are read in the background).
QImage SettledPicture(SceneControl* control)
{
    QElapsedTimer clock;
    clock.start();
    QImage last = control->ReadPixels();
    while (clock.elapsed() < 15000) {
        QTest::qWait(150);
        const QImage next = control->ReadPixels();
        if (next == last && !control->GetScene()->GetFlyingOperator()->IsFlying())
            return next;
        last = next;
    }
    return last;
}

class ViewerDrawingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            return;
        EnsureApplication();
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display to draw on";
    }
};

TEST_F(ViewerDrawingTest, GlobeThenModelThenNothing)
{
    Velmor_Qt window;
    window.resize(1024, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SceneControl* control = ViewOf(window)->GetSceneControl();
    ASSERT_TRUE(control->IsDrawing());

    // The timer draws on its own.
    const long long frames = control->GetFrameCount();
    QTest::qWait(300);
    EXPECT_GE(control->GetFrameCount(), frames + 2);

    // The globe: ocean in the middle, dark space in the corners.
    const QImage globe = control->ReadPixels();
    ASSERT_EQ(globe.size(), ViewOf(window)->size());
    const QColor middle = globe.pixelColor(globe.width() / 2, globe.height() / 2);
    const QColor corner = globe.pixelColor(2, 2);
    EXPECT_GT(middle.blue(), middle.red() + 30) << middle.name().toStdString();
    EXPECT_LT(corner.red() + corner.green() + corner.blue(), 90) << corner.name().toStdString();

    QTemporaryDir folder;
    std::string profile, error;
    ASSERT_TRUE(WriteS3mbCache(folder.path().toStdString(), 116.3, 39.9, profile, error)) << error;

    QMetaObject::invokeMethod(&window, "AddLocalLayer", Q_ARG(QString, QString::fromStdString(profile)));
    ASSERT_EQ(Leaves(window, "S3M图层"), QStringList({"Model"}));
    const CameraState target = SceneOf(window)->GetFlyingOperator()->GetFlightTarget();
    EXPECT_NEAR(target.longitude, 116.3, 0.01);
    EXPECT_NEAR(target.latitude, 39.9, 0.01);
    const QImage withModel = SettledPicture(control);

    // The layer tree is drawn over the view: dark where the engine's picture is ocean. The
    // picture of the screen is kept for looking at by hand.
    QMetaObject::invokeMethod(&window, "On_LayerList_Triggered");
    QTest::qWait(300);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const QImage screen =
        window.screen()->grabWindow(0, origin.x(), origin.y(), window.width(), window.height()).toImage();
    screen.save(QString::fromUtf8(VELMOR_PICTURE));
    const QPoint inTree(TreeOf(window)->x() + 20, TreeOf(window)->geometry().bottom() - 20);
    EXPECT_LT(qGray(screen.pixel(inTree)), 30);
    EXPECT_GT(qGray(withModel.pixel(inTree)), 40);

    QTreeWidget* tree = TreeOf(window);
    tree->setCurrentItem(Group(window, "S3M图层")->child(0));
    QMetaObject::invokeMethod(&window, "RemoveLayer");
    EXPECT_EQ(SceneOf(window)->GetLayer3Ds()->GetCount(), 0);
    const QImage without = SettledPicture(control);
    EXPECT_GT(ChangedShare(withModel, without), 0.05);
}

} // namespace
