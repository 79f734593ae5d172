// The real main window under an X display: the globe is drawn by the render timer, a model
// cache added through the window is flown to and drawn, and removing its layer takes it away.
#include "ShownWindow.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/RequireDisplay.h>

#include "S3mbCache.h"

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>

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

class ViewerDrawingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (testdata::HasXDisplay())
            EnsureApplication();
    }

    void SetUp() override
    {
        REQUIRE_DISPLAY(testdata::HasXDisplay());
        mWindow.reset(new Velmor_Qt);
        mControl = ShowOnDisplay(*mWindow, 1024, 720);
        ASSERT_NE(mControl, nullptr);
        ASSERT_TRUE(mControl->IsDrawing());
    }

    // The window's picture as the screen shows it, tree and all.
    QImage ScreenPicture() const
    {
        return viewertest::ScreenPicture(*mWindow);
    }

    std::unique_ptr<Velmor_Qt> mWindow;
    SceneControl* mControl = nullptr;
};

TEST_F(ViewerDrawingTest, TimerDrawsTheGlobeAndTheTreeShowsOverIt)
{
    const long long frames = mControl->GetFrameCount();
    EXPECT_TRUE(WaitUntil([&] { return mControl->GetFrameCount() >= frames + 3; }));

    // The Earth in the middle, dark space in the corners.
    const QImage globe = mControl->ReadPixels();
    ASSERT_EQ(globe.size(), ViewOf(*mWindow)->size());
    const QColor middle = globe.pixelColor(globe.width() / 2, globe.height() / 2);
    const QColor corner = globe.pixelColor(2, 2);
    EXPECT_GT(middle.red() + middle.green() + middle.blue(), 100) << middle.name().toStdString();
    EXPECT_LT(corner.red() + corner.green() + corner.blue(), 90) << corner.name().toStdString();

    // The layer tree, a window of its own, is drawn over the view: its dark background and
    // white texts where the engine draws ocean (the globe fills the view once the camera is near).
    CameraState near;
    near.range = 2.0e6;
    SceneOf(*mWindow)->GetFlyingOperator()->SetCamera(near);
    QMetaObject::invokeMethod(mWindow.get(), "On_LayerList_Triggered");
    const QRect tree = TreeOf(*mWindow)->geometry();
    const QPoint background(tree.right() - 10, tree.center().y());
    auto textPixels = [&](const QImage& screen) {
        int text = 0;
        for (int y = tree.top(); y < tree.top() + 120; ++y)
            for (int x = tree.left(); x < tree.right(); ++x)
                text += qGray(screen.pixel(x, y)) > 200;
        return text;
    };
    QImage screen;
    WaitUntil([&] {
        screen = ScreenPicture();
        return qGray(screen.pixel(background)) < 30 && textPixels(screen) > 50;
    });
    EXPECT_GT(qGray(mControl->ReadPixels().pixel(background)), 40);
    EXPECT_LT(qGray(screen.pixel(background)), 30);
    EXPECT_GT(textPixels(screen), 50);
}

TEST_F(ViewerDrawingTest, ModelCacheIsFlownToDrawnAndRemoved)
{
    QTemporaryDir folder;
    std::string profile, error;
    // Out in the Pacific, where the Earth's picture is ocean all around the model.
    ASSERT_TRUE(WriteS3mbCache(folder.path().toStdString(), -150.0, 10.0, profile, error)) << error;

    QMetaObject::invokeMethod(mWindow.get(), "AddLocalLayer", Q_ARG(QString, QString::fromStdString(profile)));
    ASSERT_EQ(Leaves(*mWindow, "S3M图层"), QStringList({"Model"}));
    const CameraState target = SceneOf(*mWindow)->GetFlyingOperator()->GetFlightTarget();
    EXPECT_NEAR(target.longitude, -150.0, 0.01);
    EXPECT_NEAR(target.latitude, 10.0, 0.01);
    // Tiles are read in the background: the model shows once they are in.
    QImage withModel;
    EXPECT_TRUE(WaitUntil([&] {
        withModel = mControl->ReadPixels();
        return NotOceanShare(withModel) > 0.2;
    }));

    // The screen as the user sees it, kept for looking at by hand.
    QMetaObject::invokeMethod(mWindow.get(), "On_LayerList_Triggered");
    QTest::qWait(500);
    ScreenPicture().save(QString::fromUtf8(VELMOR_PICTURE));

    TreeOf(*mWindow)->setCurrentItem(Group(*mWindow, "S3M图层")->child(0));
    QMetaObject::invokeMethod(mWindow.get(), "RemoveLayer");
    EXPECT_EQ(SceneOf(*mWindow)->GetLayer3Ds()->GetCount(), 0);
    QImage without;
    EXPECT_TRUE(WaitUntil([&] {
        without = mControl->ReadPixels();
        return NotOceanShare(without) < 0.02;
    }));
    EXPECT_GT(ChangedShare(withModel, without), 0.2);
}

} // namespace
