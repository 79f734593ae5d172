#include "drawing/SceneRenderer.h"

#include "state/CameraMath.h"
#include "drawing/Globe.h"
#include "drawing/GridLabels.h"
#include "drawing/ScenePager.h"
#include "drawing/SceneShadows.h"
#include "drawing/ScreenOverlays.h"
#include "drawing/SkyDecorations.h"
#include "drawing/SunLight.h"
#include "state/SceneContext.h"
#include "state/SplitViews.h"
#include "drawing/X11Window.h"
#include "network/TileFetcher.h"

#include <osg/GL>
#include <osg/GLObjects>
#include <osg/Image>
#include <osg/Timer>
#include <osgDB/DatabasePager>
#include <osgViewer/Viewer>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <malloc.h>

// Reads the drawn picture back before the buffers swap, only when asked to.
class FrameCapture : public osg::Camera::DrawCallback
{
public:
    void operator()(osg::RenderInfo& renderInfo) const override
    {
        if (!requested)
            return;
        requested = false;
        const osg::Viewport* viewport = renderInfo.getCurrentCamera()->getViewport();
        if (!viewport)
            return;
        glReadBuffer(renderInfo.getCurrentCamera()->getReadBuffer());
        image = new osg::Image;
        image->readPixels(int(viewport->x()), int(viewport->y()), int(viewport->width()), int(viewport->height()),
                          GL_RGB, GL_UNSIGNED_BYTE);
    }

    mutable bool requested = false;
    mutable osg::ref_ptr<osg::Image> image;
};

SceneRenderer::SceneRenderer()
    : mFrame(new osg::Group), mViews(new osg::Group), mOverlays(new ScreenOverlays), mShadows(new SceneShadows)
{
}

SceneRenderer::~SceneRenderer()
{
    if (!mViewer)
        return;
    mViewer->setDone(true);
    // The tile readers stop before anything goes; the context is closed while the scene is still
    // attached to it, so that what the scene put into it is released with it.
    if (osgDB::DatabasePager* pager = mViewer->getDatabasePager())
        pager->cancel();
    osgViewer::Viewer::Contexts contexts;
    mViewer->getContexts(contexts);
    for (osg::GraphicsContext* context : contexts)
        context->close();
}

bool SceneRenderer::DisplayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // Window handles are X11 window ids only when Qt itself runs on X11.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == "xcb";
    QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    return platform.isEmpty() || platform.startsWith("xcb");
}

bool SceneRenderer::Create(std::uintptr_t window, int width, int height)
{
    mWidth = width > 0 ? width : 800;
    mHeight = height > 0 ? height : 600;
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->x = 0;
    traits->y = 0;
    traits->width = mWidth;
    traits->height = mHeight;
    traits->depth = 24;
    traits->windowDecoration = false;
    traits->doubleBuffer = true;
    traits->sharedContext = nullptr;
    traits->vsync = false;
    if (window)
        traits->inheritedWindowData = MakeInheritedWindowData(window);
    else
        traits->pbuffer = true;
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits.get());
    if (!context && !window) {
        // Some servers offer no pixel buffers; an unmapped window serves as well.
        traits->pbuffer = false;
        context = osg::GraphicsContext::createGraphicsContext(traits.get());
    }
    if (!context || !context->valid())
        return false;

    mViewer = new osgViewer::Viewer;
    mPager = new ScenePager;
    mViewer->setDatabasePager(mPager.get());
    mViewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    mViewer->setKeyEventSetsDone(0);
    mViewer->setQuitEventSetsDone(false);
    mViewer->setLightingMode(osg::View::HEADLIGHT);
    osg::Camera* camera = mViewer->getCamera();
    camera->setGraphicsContext(context.get());
    camera->setViewport(new osg::Viewport(0, 0, mWidth, mHeight));
    camera->setClearColor(osg::Vec4(kSpaceColor[0], kSpaceColor[1], kSpaceColor[2], 1.0f));
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    GLenum buffer = traits->doubleBuffer && !traits->pbuffer ? GL_BACK : GL_FRONT;
    camera->setDrawBuffer(buffer);
    camera->setReadBuffer(buffer);
    mCapture = new FrameCapture;
    camera->setFinalDrawCallback(mCapture.get());
    // Opening the graphics context takes long on software renderers: do it now, not in the first frame.
    mViewer->realize();
    return mViewer->isRealized();
}

void SceneRenderer::Resize(int width, int height)
{
    if (!mViewer || width <= 0 || height <= 0)
        return;
    mWidth = width;
    mHeight = height;
    osg::Camera* camera = mViewer->getCamera();
    camera->getGraphicsContext()->resized(0, 0, width, height);
    camera->setViewport(0, 0, width, height);
}

void SceneRenderer::Draw(SceneContext& context, const StereoSettings& stereo, int splitMode)
{
    if (!mViewer)
        return;
    ApplySceneOptions(context);
    ApplySkyOptions(context);
    ApplyGridLabelOptions(context);
    ApplySunLight(*mViewer, context);
    osg::Group* frame = Frame(context, splitMode);
    if (mViewer->getSceneData() != frame)
        mViewer->setSceneData(frame);
    const bool layerRemoved = context.layerRemoved;
    context.layerRemoved = false;
    // A removed layer's paged levels would otherwise count against the pager's budget, and later
    // layers would page fewer tiles.
    if (layerRemoved)
        mPager->RecountPagedLevels(*frame, mViewer->getFrameStamp()->getFrameNumber());
    osg::Camera* camera = mViewer->getCamera();
    camera->setViewMatrix(engine::CameraViewMatrix(context.camera));
    camera->setProjectionMatrix(engine::CameraProjection(context.camera, double(mWidth) / mHeight, context.fieldOfView));
    OverlayFigures figures;
    figures.width = mWidth;
    figures.height = mHeight;
    figures.framesPerSecond = FramesPerSecond();
    figures.pendingTiles = PendingTiles();
    mOverlays->Update(context, figures);
    StereoSettings shown = stereo;
    if (mViews->getNumChildren() > 0)
        shown.mode = 11;
    if (ApplyStereo(*mViewer, shown, context.camera.range)) {
        bool capture = mCapture->requested;
        mCapture->requested = false;
        mViewer->frame();
        mCapture->requested = capture;
    }
    mViewer->frame();
    if (layerRemoved)
        HandBackMemory();
}

// The pager's threads read the tiles, so most of a layer's memory was taken in their malloc
// arenas; freed, it stays with the arenas (which give back only what lies at their top) until
// trimmed.
void SceneRenderer::HandBackMemory()
{
    osg::GraphicsContext* graphics = mViewer->getCamera()->getGraphicsContext();
    if (graphics && graphics->valid() && graphics->makeCurrent()) {
        osg::flushAllDeletedGLObjects(graphics->getState()->getContextID());
        graphics->releaseContext();
    }
    malloc_trim(0);
}

osg::Group* SceneRenderer::Frame(SceneContext& context, int splitMode)
{
    std::vector<ViewRect> rects = SplitViewRects(splitMode, mWidth, mHeight);
    // One view is drawn by the viewer's own camera (so that stereo applies); split views each by a
    // camera of their own below it.
    while (mViews->getNumChildren() > (rects.size() > 1 ? rects.size() : 0))
        mViews->removeChild(mViews->getNumChildren() - 1);
    while (rects.size() > 1 && mViews->getNumChildren() < rects.size()) {
        osg::ref_ptr<osg::Camera> view = new osg::Camera;
        view->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        view->setRenderOrder(osg::Camera::NESTED_RENDER);
        view->setClearMask(0);
        view->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        view->addChild(context.root.get());
        mViews->addChild(view);
    }
    if (rects.size() > 1) {
        std::vector<CameraState> cameras = ViewCameras(context, splitMode);
        for (unsigned i = 0; i < rects.size(); ++i) {
            osg::Camera* view = static_cast<osg::Camera*>(mViews->getChild(i));
            const ViewRect& r = rects[i];
            view->setViewport(r.x, mHeight - r.y - r.height, r.width, r.height);
            view->setViewMatrix(engine::CameraViewMatrix(cameras[i]));
            view->setProjectionMatrix(engine::CameraProjection(cameras[i], double(r.width) / r.height, context.fieldOfView));
        }
    }
    // Split views are drawn without shadows.
    osg::Node* scene = rects.size() > 1 ? static_cast<osg::Node*>(mViews.get()) : mShadows->Scene(context);
    if (mFrame->getNumChildren() == 0 || mFrame->getChild(0) != scene) {
        mFrame->removeChildren(0, mFrame->getNumChildren());
        mFrame->addChild(scene);
        mFrame->addChild(mOverlays->GetCamera());
    }
    return mFrame.get();
}

double SceneRenderer::FramesPerSecond()
{
    double now = osg::Timer::instance()->time_s();
    if (mLastDraw >= 0.0 && now > mLastDraw) {
        double rate = 1.0 / (now - mLastDraw);
        // Smoothed over some frames, so that the figure can be read.
        mFramesPerSecond = mFramesPerSecond > 0.0 ? 0.9 * mFramesPerSecond + 0.1 * rate : rate;
    }
    mLastDraw = now;
    return mFramesPerSecond;
}

unsigned SceneRenderer::PendingTiles() const
{
    const osgDB::DatabasePager* pager = mViewer ? mViewer->getDatabasePager() : nullptr;
    if (!pager)
        return 0;
    return pager->getFileRequestListSize() + pager->getDataToCompileListSize() + pager->getDataToMergeListSize();
}

bool SceneRenderer::IsLoading() const
{
    return PendingTiles() > 0 || TileFetcher::UnderWayEverywhere() > 0;
}

QImage SceneRenderer::Capture(SceneContext& context, const StereoSettings& stereo, int splitMode)
{
    if (!mViewer)
        return QImage();
    mCapture->requested = true;
    mCapture->image = nullptr;
    Draw(context, stereo, splitMode);
    osg::ref_ptr<osg::Image> image = mCapture->image;
    if (!image || !image->data())
        return QImage();
    int width = image->s(), height = image->t();
    QImage picture(width, height, QImage::Format_RGB888);
    // GL rows run bottom-up; the picture's top-down.
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.scanLine(row), image->data(0, height - 1 - row), size_t(width) * 3);
    return picture;
}
