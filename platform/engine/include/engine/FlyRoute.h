// One flight route: its stops and how the camera follows them.
#pragma once

#include <engine/EngineTypes.h>

#include <string>
#include <vector>

// One point of a flight route; a plain value whose fields all default to zero.
struct FlyStop
{
    double longitude = 0.0;   // degrees
    double latitude = 0.0;    // degrees
    double altitude = 0.0;    // metres above the sphere
    double heading = 0.0;     // degrees
    double tilt = 0.0;        // degrees
};

// Settings and stops of one route; every setter stores its value as given, with no range check.
class FlyRoute
{
public:
    // The reference stays valid only while the route lives and until SetName assigns a new name.
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    // Metres per second along the route.
    double GetSpeed() const { return mSpeed; }
    void SetSpeed(double speed) { mSpeed = speed; }
    bool GetIsAltitudeFixed() const { return mAltitudeFixed; }
    void SetIsAltitudeFixed(bool fixed) { mAltitudeFixed = fixed; }
    bool GetIsTiltFixed() const { return mTiltFixed; }
    void SetIsTiltFixed(bool fixed) { mTiltFixed = fixed; }
    bool GetIsHeadingFixed() const { return mHeadingFixed; }
    void SetIsHeadingFixed(bool fixed) { mHeadingFixed = fixed; }
    bool GetIsFlyingLoop() const { return mLoop; }
    void SetIsFlyingLoop(bool loop) { mLoop = loop; }
    bool GetIsStopsVisible() const { return mStopsVisible; }
    void SetIsStopsVisible(bool visible) { mStopsVisible = visible; }
    bool GetIsLinesVisible() const { return mLinesVisible; }
    void SetIsLinesVisible(bool visible) { mLinesVisible = visible; }

    const std::vector<FlyStop>& GetStops() const { return mStops; }
    // Stops keep the order they were added in; each is stored as a copy.
    void AddStop(const FlyStop& stop) { mStops.push_back(stop); }

private:
    std::string mName;
    // Default speed of 100 metres per second.
    double mSpeed = 100.0;
    bool mAltitudeFixed = false;
    bool mTiltFixed = false;
    bool mHeadingFixed = false;
    bool mLoop = false;
    // Stops and the lines between them show by default, while the fixed flags and looping start
    // off.
    bool mStopsVisible = true;
    bool mLinesVisible = true;
    std::vector<FlyStop> mStops;
};
