// The camera: flights to a rectangle and the mouse handlers of the view.
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

CameraState Camera(SceneControl& control)
{
    // The camera as the flying operator reports it.
    return control.GetScene()->GetFlyingOperator()->GetCamera();
}

} // namespace

TEST(Camera, FlightEndsLookingDownOnTheWholeRectangle)
{
    SceneControl control;
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    // A one-degree square; the flight must end over its center, at 116.5 east and 39.5 north.
    Rectangle2DPtr bounds = boost::make_shared<Rectangle2D>(116.0, 40.0, 117.0, 39.0);
    // A 100 ms flight: it is still going after 0.05 s and has ended after 0.11 s in all.
    flying->FlyToBounds(bounds, 100);
    // The flight counts as flying as soon as it is asked for, before any Update.
    EXPECT_TRUE(flying->IsFlying());
    control.GetScene()->Update(0.05);
    CameraState half = flying->GetCamera();
    EXPECT_TRUE(flying->IsFlying());
    control.GetScene()->Update(0.06);
    // The 0.11 s in all passes the 0.1 s duration, so this update ends the flight.
    EXPECT_FALSE(flying->IsFlying());
    CameraState end = flying->GetCamera();
    EXPECT_DOUBLE_EQ(end.longitude, 116.5);
    EXPECT_DOUBLE_EQ(end.latitude, 39.5);
    EXPECT_DOUBLE_EQ(end.tilt, 0.0);
    // The rectangle's north-south extent (111 km) must fit the 45° field of view.
    double needed = 0.5 * 111320.0 / std::tan(22.5 * M_PI / 180);
    EXPECT_GT(end.range, needed);
    EXPECT_LT(end.range, 2 * needed);
    // A longitude that differs halfway shows the first update moved the camera only part of the
    // way.
    EXPECT_NE(half.longitude, end.longitude) << "half way the camera is between start and end";
}

TEST(Camera, FlightsWithoutTimeJumpAndEmptyBoundsAreIgnored)
{
    SceneControl control;
    LookAt(control, 10, 10, 1.0e6);
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    // A null pointer and an empty rectangle must leave both the flight and the camera unchanged.
    flying->FlyToBounds(Rectangle2DPtr(), 100);
    flying->FlyToBounds(boost::make_shared<Rectangle2D>(), 100);
    EXPECT_FALSE(flying->IsFlying());
    EXPECT_DOUBLE_EQ(Camera(control).longitude, 10);
    // A zero duration jumps straight to the rectangle's center at longitude 0, without starting a
    // flight.
    flying->FlyToBounds(boost::make_shared<Rectangle2D>(-10, 5, 10, -5), 0);
    EXPECT_FALSE(flying->IsFlying());
    EXPECT_DOUBLE_EQ(Camera(control).longitude, 0);
}

TEST(Camera, FlightAcrossTheDateLineTakesTheShortWay)
{
    SceneControl control;
    LookAt(control, 179, 0, 1.0e5);
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    // From 179 east to a box around 179 west. The short way keeps the longitude's magnitude above
    // 178 at every step, while the long way would pass through 0.
    flying->FlyToBounds(boost::make_shared<Rectangle2D>(-179.5, 0.5, -178.5, -0.5), 1000);
    for (int i = 0; i < 10; ++i) {
        control.GetScene()->Update(0.1);
        EXPECT_GT(std::abs(Camera(control).longitude), 178.0) << "step " << i;
    }
}

TEST(Camera, MouseHandlersMoveTheCamera)
{
    struct Case
    {
        const char* what;
        std::function<void(SceneControl&)> act;
        std::function<bool(const CameraState& before, const CameraState& after)> moved;
    } cases[] = {
        {"wheel forward zooms in", [](SceneControl& c) { c.OnMouseWheel(0, 120, NerqPoint(400, 300)); },
         [](const CameraState& b, const CameraState& a) { return a.range < b.range; }},
        {"wheel back zooms out", [](SceneControl& c) { c.OnMouseWheel(0, -240, NerqPoint(400, 300)); },
         [](const CameraState& b, const CameraState& a) { return a.range > b.range; }},
        {"left drag to the right pans west",
         [](SceneControl& c) {
             // The move is sent twice to the same point; the latitude must still be unchanged
             // afterward.
             c.OnLButtonDown(0, NerqPoint(400, 300));
             c.OnMouseMove(0, NerqPoint(450, 300));
             c.OnMouseMove(0, NerqPoint(450, 300));
             c.OnLButtonUp(0, NerqPoint(450, 300));
         },
         [](const CameraState& b, const CameraState& a) { return a.longitude < b.longitude && a.latitude == b.latitude; }},
        {"left drag down pans north",
         [](SceneControl& c) {
             c.OnLButtonDown(0, NerqPoint(400, 300));
             c.OnMouseMove(0, NerqPoint(400, 360));
             c.OnLButtonUp(0, NerqPoint(400, 360));
         },
         [](const CameraState& b, const CameraState& a) { return a.latitude > b.latitude; }},
        {"right drag down zooms out",
         [](SceneControl& c) {
             c.OnRButtonDown(0, NerqPoint(400, 300));
             c.OnMouseMove(0, NerqPoint(400, 340));
             c.OnRButtonUp(0, NerqPoint(400, 340));
         },
         [](const CameraState& b, const CameraState& a) { return a.range > b.range; }},
        {"middle drag tilts and turns",
         [](SceneControl& c) {
             c.OnMButtonDown(0, NerqPoint(400, 300));
             c.OnMouseMove(0, NerqPoint(440, 360));
             c.OnMButtonUp(0, NerqPoint(440, 360));
         },
         [](const CameraState& b, const CameraState& a) { return a.tilt > b.tilt && a.heading > b.heading; }},
        {"control with the left button turns",
         [](SceneControl& c) {
             // Flag 2 stands for the control key here. With it the left drag tilts instead of
             // panning, so the longitude holds.
             c.OnLButtonDown(2, NerqPoint(400, 300));
             c.OnMouseMove(2, NerqPoint(400, 340));
             c.OnLButtonUp(2, NerqPoint(400, 340));
         },
         [](const CameraState& b, const CameraState& a) { return a.tilt > b.tilt && a.longitude == b.longitude; }},
        {"left double click zooms in", [](SceneControl& c) { c.OnLButtonDblClk(0, NerqPoint(1, 1)); },
         [](const CameraState& b, const CameraState& a) { return a.range < b.range; }},
        {"right double click zooms out", [](SceneControl& c) { c.OnRButtonDblClk(0, NerqPoint(1, 1)); },
         [](const CameraState& b, const CameraState& a) { return a.range > b.range; }},
        {"a move without a button does nothing", [](SceneControl& c) { c.OnMouseMove(0, NerqPoint(10, 10)); },
         [](const CameraState& b, const CameraState& a) {
             // With no button down, none of the camera's position values may change.
             return a.longitude == b.longitude && a.latitude == b.latitude && a.range == b.range;
         }},
    };
    for (const Case& c : cases) {
        SceneControl control;
        // Each case gets a new 800 by 600 control looking at 116, 40 from 100 km, so no case
        // affects another.
        control.OnSize(800, 600);
        LookAt(control, 116, 40, 1.0e5);
        CameraState before = Camera(control);
        c.act(control);
        // The case's description is printed with any failure.
        EXPECT_TRUE(c.moved(before, Camera(control))) << c.what;
    }
}

TEST(Camera, CursorShapeFollowsTheDrag)
{
    SceneControl control;
    // With no button down the cursor is the pan shape; a left press gives grab, a right press
    // zoom, and a middle press rotate.
    EXPECT_EQ(control.Get3DCursorShape(), PV3D_Pan);
    control.OnLButtonDown(0, NerqPoint(5, 5));
    EXPECT_EQ(control.Get3DCursorShape(), PV3D_Grab);
    control.OnLButtonUp(0, NerqPoint(5, 5));
    control.OnRButtonDown(0, NerqPoint(5, 5));
    EXPECT_EQ(control.Get3DCursorShape(), PV3D_Zoom);
    control.OnMouseLeave(0, NerqPoint(0, 0));
    EXPECT_EQ(control.Get3DCursorShape(), PV3D_Pan) << "leaving the view ends the drag";
    control.OnMButtonDown(0, NerqPoint(5, 5));
    EXPECT_EQ(control.Get3DCursorShape(), PV3D_Rotate);
}

TEST(Camera, UserInputStopsAFlightAndStaysInRange)
{
    SceneControl control;
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    // A 5 s flight that the first wheel step must cancel.
    flying->FlyToBounds(boost::make_shared<Rectangle2D>(0, 1, 1, 0), 5000);
    control.OnMouseWheel(0, 120, NerqPoint(0, 0));
    EXPECT_FALSE(flying->IsFlying());
    // 200 steps in and then 400 out drive the range against its limits of 10 and 3.0e7; the 5000
    // pixel middle drag then checks the 85° tilt limit.
    for (int i = 0; i < 200; ++i)
        control.OnMouseWheel(0, 120, NerqPoint(0, 0));
    EXPECT_GE(Camera(control).range, 10.0);
    for (int i = 0; i < 400; ++i)
        control.OnMouseWheel(0, -120, NerqPoint(0, 0));
    EXPECT_LE(Camera(control).range, 3.0e7);
    control.OnMButtonDown(0, NerqPoint(0, 0));
    control.OnMouseMove(0, NerqPoint(0, 5000));
    EXPECT_LE(Camera(control).tilt, 85.0);
}

TEST(Camera, BoundsAcrossTheAntimeridianAreFramedWhereTheyLie)
{
    struct Case
    {
        double left, right, longitude, width;
    } cases[] = {{179.0, -179.0, 180.0, 2.0}, {170.0, -176.0, 177.0, 14.0}, {-10.0, 10.0, 0.0, 20.0}};
    for (const Case& c : cases) {
        SceneControl control;
        LookAt(control, 0, 0, 1.0e6);
        Rectangle2DPtr bounds = boost::make_shared<Rectangle2D>(c.left, 1.0, c.right, -1.0);
        EXPECT_FALSE(bounds->IsEmpty());
        EXPECT_DOUBLE_EQ(bounds->GetWidth(), c.width);
        control.GetScene()->GetFlyingOperator()->FlyToBounds(bounds, 0);
        // remainder treats 180 and -180 as the same, so either is accepted.
        EXPECT_NEAR(std::remainder(Camera(control).longitude - c.longitude, 360.0), 0.0, 1e-9) << c.left;
        // Framed for its own width, not for the whole globe between its edges.
        EXPECT_LT(Camera(control).range, c.width * 111320.0 * 2) << c.left;
    }
}
