// The 3D scene: its layers, terrain, camera, flights, decorations and stereo settings.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqUnicodeString.h>

#include <memory>

struct SceneContext;
class RouteDrawing;

class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void SetName(const NerqUnicodeString& name);
    NerqUnicodeString GetName() const;

    // Each getter hands out the scene's own object, so changes through any handle are the scene's.
    Layer3DsPtr GetLayer3Ds() const { return mLayer3Ds; }
    TerrainLayersPtr GetTerrainLayers() const { return mTerrainLayers; }
    FlyingOperatorPtr GetFlyingOperator() const { return mFlyingOperator; }
    FlyManagerPtr GetFlyManager() const { return mFlyManager; }
    SceneOptionPtr GetSceneOption() const { return mSceneOption; }
    SunPtr GetSun() const { return mSun; }
    // Asks for a new frame; counted so that callers can see it happened.
    void Refresh();
    int GetRefreshCount() const { return mRefreshCount; }

    // Stereo: 0 anaglyph, 1 quad buffer, 2 side by side, 3 above and below, 9 and 10 head-mounted
    // displays, 11 none. Head-mounted displays, and quad buffer without a stereo window, draw in mono.
    int GetStereoMode() const { return mStereoMode; }
    void SetStereoMode(int mode) { mStereoMode = mode; }
    int GetParallaxMode() const { return mParallaxMode; }
    void SetParallaxMode(int mode) { mParallaxMode = mode; }
    int GetMultiViewportMode() const { return mMultiViewportMode; }
    void SetMultiViewportMode(int mode) { mMultiViewportMode = mode; }
    // Eye separation in metres.
    double GetCameraSeparation() const { return mCameraSeparation; }
    void SetCameraSeparation(double separation) { mCameraSeparation = separation; }
    // The view's vertical field of view in degrees, 45 at first; kept within 10 to 120.
    double GetCameraAngle() const;
    void SetCameraAngle(double angle);

    // Engine side: what the renderer draws and advances.
    const std::shared_ptr<SceneContext>& GetContext() const { return mContext; }
    // Advances flights by the time passed since the last frame.
    void Update(double seconds);

private:
    std::shared_ptr<SceneContext> mContext;
    std::unique_ptr<RouteDrawing> mRouteDrawing;
    Layer3DsPtr mLayer3Ds;
    TerrainLayersPtr mTerrainLayers;
    FlyingOperatorPtr mFlyingOperator;
    FlyManagerPtr mFlyManager;
    SceneOptionPtr mSceneOption;
    SunPtr mSun;
    int mRefreshCount = 0;
    int mStereoMode = 11;
    int mParallaxMode = 0;
    int mMultiViewportMode = 0;
    double mCameraSeparation = 0.065;
};
