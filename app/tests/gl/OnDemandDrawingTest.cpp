// The viewer's timer draws a frame only when something asks for one: a still, loaded scene stops
// drawing and stays on screen, a change shows in the next tick, and a visible layer that is
// always rendered is drawn in every tick.
#include "ShownWindow.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/RequireDisplay.h>

#include "S3mbCache.h"

#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace viewertest;

namespace {

class OnDemandDrawingTest : public ::testing::Test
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
        mControl = ShowOnDisplay(*mWindow, 640, 480);
        ASSERT_NE(mControl, nullptr);
        ASSERT_TRUE(mControl->IsDrawing());
        std::string profile, error;
        // Out in the Pacific, where the Earth's picture is ocean all around the model.
        ASSERT_TRUE(WriteS3mbCache(mFolder.path().toStdString(), -150.0, 10.0, profile, error)) << error;
        QMetaObject::invokeMethod(mWindow.get(), "AddLocalLayer", Q_ARG(QString, QString::fromStdString(profile)));
        ASSERT_EQ(SceneOf(*mWindow)->GetLayer3Ds()->GetCount(), 1);
        mLayer = SceneOf(*mWindow)->GetLayer3Ds()->GetItem(NerqVariant(0));
        ASSERT_TRUE(WaitUntil([&] { return ModelShare() > 0.2; })) << "the model never showed on screen";
    }

    // What the screen shows of the view: the frames the timer drew, not one drawn for reading.
    QImage ViewPicture() const
    {
        return viewertest::ScreenPicture(*ViewOf(*mWindow));
    }
    double ModelShare() const { return NotOceanShare(ViewPicture()); }

    // Waits until a quarter second passes without a frame drawn.
    bool DrawingStops()
    {
        return WaitUntil([&] {
            const long long drawn = mControl->GetDrawnFrameCount();
            QTest::qWait(250);
            return mControl->GetDrawnFrameCount() == drawn;
        });
    }

    void NextTick()
    {
        const long long ticks = mControl->GetFrameCount();
        WaitUntil([&] { return mControl->GetFrameCount() > ticks; });
    }

    // Frames drawn over the next ten ticks of the timer (or as many as come in ten seconds).
    std::pair<long long, long long> TicksAndFramesOverTenTicks()
    {
        const long long ticks = mControl->GetFrameCount(), drawn = mControl->GetDrawnFrameCount();
        WaitUntil([&] { return mControl->GetFrameCount() >= ticks + 10; });
        return {mControl->GetFrameCount() - ticks, mControl->GetDrawnFrameCount() - drawn};
    }

    QTemporaryDir mFolder;
    std::unique_ptr<Velmor_Qt> mWindow;
    SceneControl* mControl = nullptr;
    Layer3DPtr mLayer;
};

TEST_F(OnDemandDrawingTest, AStillSceneStopsDrawingAndAChangeIsDrawnInTheNextTick)
{
    ASSERT_FALSE(mLayer->GetIsAlwaysRender());
    ASSERT_TRUE(DrawingStops()) << "a still, loaded scene is drawn again and again";
    QTest::qWait(200);
    EXPECT_GT(ModelShare(), 0.2) << "the last frame drawn stays on screen";

    mLayer->SetIsVisible(false);
    long long drawn = mControl->GetDrawnFrameCount();
    NextTick();
    EXPECT_GT(mControl->GetDrawnFrameCount(), drawn);
    // The window system may show the frame a little later.
    EXPECT_TRUE(WaitUntil([&] { return ModelShare() < 0.02; })) << "a hidden layer still shows";

    mLayer->SetIsVisible(true);
    ASSERT_TRUE(WaitUntil([&] { return ModelShare() > 0.2; }));
    ASSERT_TRUE(DrawingStops());
    // The camera moves on over the ocean, away from the model.
    CameraState away = SceneOf(*mWindow)->GetFlyingOperator()->GetCamera();
    away.longitude += 5.0;
    SceneOf(*mWindow)->GetFlyingOperator()->SetCamera(away);
    drawn = mControl->GetDrawnFrameCount();
    NextTick();
    EXPECT_GT(mControl->GetDrawnFrameCount(), drawn);
    EXPECT_TRUE(WaitUntil([&] { return ModelShare() < 0.02; })) << "the moved camera is not drawn";
}

TEST_F(OnDemandDrawingTest, AVisibleLayerAlwaysRenderedIsDrawnInEveryTick)
{
    mLayer->SetIsAlwaysRender(true);
    const auto [ticks, drawn] = TicksAndFramesOverTenTicks();
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(drawn, ticks);
    EXPECT_GT(ModelShare(), 0.2);

    // Hidden, it asks for nothing; switched off again, neither.
    mLayer->SetIsVisible(false);
    EXPECT_TRUE(DrawingStops());
    mLayer->SetIsVisible(true);
    mLayer->SetIsAlwaysRender(false);
    EXPECT_TRUE(DrawingStops());
    EXPECT_GT(ModelShare(), 0.2);
}

TEST_F(OnDemandDrawingTest, AViewUncoveredByAnotherWindowIsDrawnAgain)
{
    ASSERT_TRUE(DrawingStops());
    QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    QWidget* view = ViewOf(*mWindow);
    cover.setGeometry(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
    auto redShare = [&] {
        const QImage picture = ViewPicture();
        int red = 0;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                red += picture.pixel(x, y) == QColor(Qt::red).rgb();
        return double(red) / ((picture.width() / 4) * (picture.height() / 4));
    };
    cover.show();
    ASSERT_TRUE(WaitUntil([&] { return redShare() > 0.5; }));
    cover.hide();
    EXPECT_TRUE(WaitUntil([&] { return redShare() < 0.01; })) << "the uncovered view keeps the other window's picture";
    EXPECT_GT(ModelShare(), 0.2);
}

} // namespace
