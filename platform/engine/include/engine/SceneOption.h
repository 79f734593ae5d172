// Which decorations the scene draws (grid, ocean, atmosphere and the like).
#pragma once

#include <engine/EngineTypes.h>

class SceneOption
{
public:
    bool GetIsLatLonGridVisible() const { return mLatLonGrid; }
    void SetIsLatLonGridVisible(bool visible) { mLatLonGrid = visible; }
    bool GetIsLatLonGridTextVisible() const { return mLatLonGridText; }
    void SetIsLatLonGridTextVisible(bool visible) { mLatLonGridText = visible; }
    bool GetIsAtmosphereVisible() const { return mAtmosphere; }
    void SetIsAtmosphereVisible(bool visible) { mAtmosphere = visible; }
    bool GetIsStarVisible() const { return mStar; }
    void SetIsStarVisible(bool visible) { mStar = visible; }
    bool GetIsOceanVisible() const { return mOcean; }
    void SetIsOceanVisible(bool visible) { mOcean = visible; }
    bool GetIsStatusBarVisible() const { return mStatusBar; }
    void SetIsStatusBarVisible(bool visible) { mStatusBar = visible; }
    bool GetIsProcessBarVisible() const { return mProcessBar; }
    void SetIsProcessBarVisible(bool visible) { mProcessBar = visible; }
    bool GetIsControlPlaneVisible() const { return mControlPlane; }
    void SetIsControlPlaneVisible(bool visible) { mControlPlane = visible; }
    bool GetIsScaleVisible() const { return mScale; }
    void SetIsScaleVisible(bool visible) { mScale = visible; }
    bool GetIsFPSVisible() const { return mFPS; }
    void SetIsFPSVisible(bool visible) { mFPS = visible; }

private:
    bool mLatLonGrid = true;
    bool mLatLonGridText = false;
    bool mAtmosphere = true;
    bool mStar = false;
    bool mOcean = true;
    bool mStatusBar = false;
    bool mProcessBar = false;
    bool mControlPlane = false;
    bool mScale = false;
    bool mFPS = false;
};
