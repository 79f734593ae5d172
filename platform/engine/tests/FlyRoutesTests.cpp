// Fly-route files and flights along them.
#include "EngineTestSupport.h"

#include <engine/FlyManager.h>
#include <engine/FlyRoute.h>
#include <engine/FlyRoutes.h>
#include <engine/FlyingOperator.h>
#include <engine/Scene.h>

#include "state/SceneContext.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two routes in the format FromFile reads. "river" sets every switch except heading-fixed and
// lines-visible, so the defaults of those two can be checked. "ring" loops at 50 m/s between two
// equator stops 0.01° apart, about 1.1 km.
const char* kTwoRoutes =
    "<FlyRoutes>\n"
    " <FlyRoute name=\"river\" speed=\"1000\" loop=\"false\" tiltFixed=\"true\" stopsVisible=\"false\">\n"
    "  <Stop longitude=\"116.0\" latitude=\"40.0\" altitude=\"2000\" heading=\"0\" tilt=\"30\"/>\n"
    "  <Stop longitude=\"116.0\" latitude=\"40.1\" altitude=\"1000\" heading=\"90\" tilt=\"60\"/>\n"
    " </FlyRoute>\n"
    " <FlyRoute name=\"ring\" speed=\"50\" loop=\"true\">\n"
    "  <Stop longitude=\"0\" latitude=\"0\" altitude=\"500\"/>\n"
    "  <Stop longitude=\"0.01\" latitude=\"0\" altitude=\"500\"/>\n"
    " </FlyRoute>\n"
    "</FlyRoutes>\n";

// Each test gets its own temporary folder and scene. manager and routes are taken from that scene
// as members are built in declaration order, so scene must stay declared above them.
class FlyRoutesTest : public ::testing::Test
{
protected:
    // A failed write is reported through EXPECT_TRUE, but the path is returned anyway, so the read
    // that follows fails in its own way.
    std::string Write(const char* name, const QByteArray& text)
    {
        QString path = folder.path() + "/" + name;
        EXPECT_TRUE(WriteFile(path, text));
        return path.toStdString();
    }

    QTemporaryDir folder;
    Scene scene;
    FlyManagerPtr manager = scene.GetFlyManager();
    FlyRoutesPtr routes = manager->GetRoutes();
};

} // namespace

TEST_F(FlyRoutesTest, RoutesAndTheirSwitchesAreRead)
{
    ASSERT_TRUE(routes->FromFile(Write("routes.fpf", kTwoRoutes)));
    // Reading makes the first route, "river", the current one.
    ASSERT_EQ(routes->GetCount(), 2);
    FlyRoutePtr river = routes->GetCurrentRoute();
    ASSERT_TRUE(river);
    EXPECT_EQ(river->GetName(), "river");
    EXPECT_DOUBLE_EQ(river->GetSpeed(), 1000.0);
    EXPECT_TRUE(river->GetIsTiltFixed());
    EXPECT_FALSE(river->GetIsHeadingFixed());
    EXPECT_FALSE(river->GetIsStopsVisible());
    EXPECT_TRUE(river->GetIsLinesVisible());
    EXPECT_EQ(river->GetStops().size(), 2u);
    EXPECT_TRUE(routes->GetItem(1)->GetIsFlyingLoop());
    // With two routes, SetCurrentRoute accepts only indexes 0 and 1 and refuses 2; the refusal
    // leaves route 1 current.
    EXPECT_TRUE(routes->SetCurrentRoute(1));
    EXPECT_FALSE(routes->SetCurrentRoute(2));
    EXPECT_EQ(routes->GetCurrentRoute()->GetName(), "ring");
    routes->Clear();
    EXPECT_EQ(routes->GetCount(), 0);
    EXPECT_FALSE(routes->GetCurrentRoute());
}

TEST_F(FlyRoutesTest, UnreadableFilesLeaveNoRoutes)
{
    struct Case
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"not XML", "{\"routes\": []}"},
        {"other root", "<Routes><FlyRoute><Stop longitude=\"1\" latitude=\"1\"/><Stop longitude=\"2\" latitude=\"2\"/>"
                       "</FlyRoute></Routes>"},
        {"one stop", "<FlyRoutes><FlyRoute><Stop longitude=\"1\" latitude=\"1\"/></FlyRoute></FlyRoutes>"},
        {"latitude beyond the pole", "<FlyRoutes><FlyRoute><Stop longitude=\"1\" latitude=\"91\"/>"
                                     "<Stop longitude=\"2\" latitude=\"2\"/></FlyRoute></FlyRoutes>"},
        {"stop without latitude", "<FlyRoutes><FlyRoute><Stop longitude=\"1\"/>"
                                  "<Stop longitude=\"2\" latitude=\"2\"/></FlyRoute></FlyRoutes>"},
        {"empty", ""},
    };
    // Each bad file is read straight after a good one, so a count of 0 shows that a failed read
    // also drops the routes already loaded rather than only adding none.
    for (const Case& c : cases) {
        ASSERT_TRUE(routes->FromFile(Write("good.fpf", kTwoRoutes)));
        EXPECT_FALSE(routes->FromFile(Write("bad.fpf", c.text))) << c.what;
        EXPECT_EQ(routes->GetCount(), 0) << c.what;
    }
    EXPECT_FALSE(routes->FromFile((folder.path() + "/missing.fpf").toStdString()));
}

TEST_F(FlyRoutesTest, FlightFollowsTheRouteAndEndsAtItsLastStop)
{
    FlyingOperatorPtr camera = scene.GetFlyingOperator();
    manager->Play();
    // Play with no routes loaded leaves the status at FS_Stop.
    EXPECT_EQ(manager->GetFlyStatus(), FS_Stop) << "nothing to fly without routes";
    ASSERT_TRUE(routes->FromFile(Write("routes.fpf", kTwoRoutes)));
    manager->Play();
    EXPECT_EQ(manager->GetFlyStatus(), FS_Play);
    // Play puts the camera on the first stop at once, and its range is that stop's altitude of
    // 2000.
    EXPECT_NEAR(camera->GetCamera().latitude, 40.0, 1e-9);
    EXPECT_NEAR(camera->GetCamera().range, 2000.0, 1e-6);

    // 5 s at 1000 m/s is 5000 m of the roughly 11.1 km between 40.0° and 40.1°, about 45% of the
    // leg. That puts the latitude near 40.045, inside the 40.03–40.07 window.
    scene.Update(5.0);   // 5 km along an 11 km leg
    double lat = camera->GetCamera().latitude;
    EXPECT_GT(lat, 40.03);
    EXPECT_LT(lat, 40.07);
    // Tilt is fixed, so it keeps the first stop's 30 instead of moving toward 60. Heading is not
    // fixed, so it has left 0 on its way to 90.
    EXPECT_NEAR(camera->GetCamera().tilt, 30.0, 1e-9) << "the tilt is fixed at the first stop's";
    EXPECT_GT(camera->GetCamera().heading, 0.0);

    manager->Pause();
    EXPECT_EQ(manager->GetFlyStatus(), FS_Pause);
    scene.Update(5.0);
    // While paused, Update leaves the camera where it was.
    EXPECT_DOUBLE_EQ(camera->GetCamera().latitude, lat);
    manager->Play();
    // 100 s at 1000 m/s is far longer than the leg needs. "river" does not loop, so the flight
    // stops at its last stop.
    scene.Update(100.0);
    EXPECT_EQ(manager->GetFlyStatus(), FS_Stop);
    EXPECT_NEAR(camera->GetCamera().latitude, 40.1, 1e-9);
}

TEST_F(FlyRoutesTest, ALoopStartsOverAndStopRewinds)
{
    ASSERT_TRUE(routes->FromFile(Write("routes.fpf", kTwoRoutes)));
    routes->SetCurrentRoute(1);
    manager->Play();
    // 50 s at 50 m/s is 2500 m, more than twice the leg of about 1113 m.
    for (int i = 0; i < 50; ++i)
        scene.Update(1.0);   // 50 m/s around a 1.1 km leg, several times
    EXPECT_EQ(manager->GetFlyStatus(), FS_Play);
    // The flown distance stays below one lap, which shows it starts over on each lap instead of
    // adding up.
    EXPECT_LT(manager->GetFlownDistance(), 1200.0);
    manager->Stop();
    EXPECT_EQ(manager->GetFlyStatus(), FS_Stop);
    EXPECT_DOUBLE_EQ(manager->GetFlownDistance(), 0.0);
}

TEST_F(FlyRoutesTest, TheCurrentRouteIsDrawnWhileItsLinesOrStopsAreOn)
{
    osg::Group* root = scene.GetContext()->root.get();
    osg::Group* drawing = nullptr;
    // Finds the drawing among the root's direct children by its node name "flight-route".
    for (unsigned i = 0; i < root->getNumChildren(); ++i)
        if (root->getChild(i)->getName() == "flight-route")
            drawing = root->getChild(i)->asGroup();
    ASSERT_TRUE(drawing);
    scene.Update(0.0);
    EXPECT_EQ(drawing->getNumChildren(), 0u);
    ASSERT_TRUE(routes->FromFile(Write("routes.fpf", kTwoRoutes)));
    scene.Update(0.0);
    // The file turns river's stops off, and its lines default to visible, so only the line is
    // drawn.
    EXPECT_EQ(drawing->getNumChildren(), 1u) << "the river route shows its line";
    routes->GetCurrentRoute()->SetIsLinesVisible(false);
    scene.Update(0.0);
    EXPECT_EQ(drawing->getNumChildren(), 0u) << "neither its line nor its stops";
    routes->GetCurrentRoute()->SetIsStopsVisible(true);
    scene.Update(0.0);
    // Stops alone are enough for the route to be drawn.
    EXPECT_EQ(drawing->getNumChildren(), 1u);
    routes->Clear();
    scene.Update(0.0);
    // Clear takes the drawing out at the next Update.
    EXPECT_EQ(drawing->getNumChildren(), 0u);
}
