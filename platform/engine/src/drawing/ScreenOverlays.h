// What is drawn over the view, in screen pixels: the status bar (longitude, latitude and height),
// the progress bar of tiles still to come, the compass, the scale bar and the frame rate, each
// shown as the scene options ask.
#pragma once

#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osgText/Text>

struct SceneContext;

struct OverlayFigures
{
    int width = 1;                 // view, pixels
    int height = 1;
    double framesPerSecond = 0.0;
    unsigned pendingTiles = 0;     // requested and not yet in the scene
};

class ScreenOverlays
{
public:
    ScreenOverlays();
    // The camera that draws the overlays after the scene.
    osg::Camera* GetCamera() const { return mCamera.get(); }
    void Update(const SceneContext& context, const OverlayFigures& figures);

private:
    void UpdateStatus(const SceneContext& context, const OverlayFigures& figures);
    void UpdateProgress(const OverlayFigures& figures);
    void UpdateScale(const SceneContext& context, const OverlayFigures& figures);

    osg::ref_ptr<osg::Camera> mCamera;
    osg::ref_ptr<osg::Group> mStatus;
    osg::ref_ptr<osg::Geometry> mStatusBack;
    osg::ref_ptr<osgText::Text> mStatusText;
    osg::ref_ptr<osg::Group> mProgress;
    osg::ref_ptr<osg::Geometry> mProgressFrame;
    osg::ref_ptr<osg::Geometry> mProgressFill;
    unsigned mMostPending = 0;
    osg::ref_ptr<osg::MatrixTransform> mCompass;
    osg::ref_ptr<osg::MatrixTransform> mNeedle;
    osg::ref_ptr<osg::Group> mScale;
    osg::ref_ptr<osg::Geometry> mScaleBar;
    osg::ref_ptr<osgText::Text> mScaleText;
    osg::ref_ptr<osgText::Text> mFrameRate;
};
