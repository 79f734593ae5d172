/*
 * Keeps the pixel-space overlays under one camera that is drawn after the scene, and refreshes
 * them once per frame. The constructor builds every shape and text once. Update resets the
 * projection from the view size and shows or hides each group through its node mask, following the
 * scene options. It then passes the shapes to its helpers, which rewrite their points in place
 * through SetPoints. The progress bar keeps the largest pending tile count seen across calls.
 */
#include "drawing/ScreenOverlays.h"

#include "drawing/EngineFont.h"
#include "state/CameraMath.h"
#include "state/SceneContext.h"

#include <engine/SceneOption.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

const float kBarHeight = 22.0f;
// Radians per degree: heading and field of view are in degrees, but rotate and tan take radians.
const double kDegree = 0.017453292519943295;
const osg::Vec4 kWhite(1, 1, 1, 1);
const osg::Vec4 kPanel(0.1f, 0.1f, 0.12f, 0.75f);

// The vertices change every frame, so there is no display list (it would keep the old points) and
// the data variance is dynamic. One colour is bound over all points. The single DrawArrays counts
// the points given, zero by default. The result is returned with no reference held, so the caller
// must keep it in a ref_ptr or a parent.
osg::Geometry* Shape(GLenum mode, const osg::Vec4& colour, std::initializer_list<osg::Vec3> points = {})
{
    osg::ref_ptr<osg::Geometry> shape = new osg::Geometry;
    shape->setUseDisplayList(false);
    shape->setDataVariance(osg::Object::DYNAMIC);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(points.begin(), points.end());
    shape->setVertexArray(vertices);
    shape->setColorArray(new osg::Vec4Array(1, &colour), osg::Array::BIND_OVERALL);
    shape->addPrimitiveSet(new osg::DrawArrays(mode, 0, GLsizei(vertices->size())));
    return shape.release();
}

// Expects a geometry made by Shape, with a Vec3Array and one DrawArrays at index 0. It marks the
// array dirty and recomputes the bound, so the new extent is both drawn and culled.
void SetPoints(osg::Geometry& shape, std::initializer_list<osg::Vec3> points)
{
    osg::Vec3Array* vertices = static_cast<osg::Vec3Array*>(shape.getVertexArray());
    vertices->clear();
    vertices->insert(vertices->end(), points.begin(), points.end());
    vertices->dirty();
    static_cast<osg::DrawArrays*>(shape.getPrimitiveSet(0))->setCount(GLsizei(points.size()));
    shape.dirtyBound();
}

void SetRectangle(osg::Geometry& shape, float x0, float y0, float x1, float y1)
{
    SetPoints(shape, {osg::Vec3(x0, y0, 0), osg::Vec3(x1, y0, 0), osg::Vec3(x1, y1, 0), osg::Vec3(x0, y1, 0)});
}

// One node mask on the returned group shows or hides all the drawables together.
osg::Group* Holding(std::initializer_list<osg::Drawable*> drawables)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (osg::Drawable* drawable : drawables)
        geode->addDrawable(drawable);
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->addChild(geode);
    return group.release();
}

// A ring with a needle: red towards north, white towards south.
osg::Geode* CompassRose(float radius)
{
    osg::ref_ptr<osg::Geode> rose = new osg::Geode;
    osg::ref_ptr<osg::Geometry> ring = Shape(GL_LINE_LOOP, kWhite);
    osg::Vec3Array* vertices = static_cast<osg::Vec3Array*>(ring->getVertexArray());
    // The ring has 48 points, one every 7.5 degrees, closed by GL_LINE_LOOP. The count is set by
    // hand because Shape was given no points.
    for (int i = 0; i < 48; ++i)
        vertices->push_back(osg::Vec3(radius * std::cos(i * M_PI / 24), radius * std::sin(i * M_PI / 24), 0));
    static_cast<osg::DrawArrays*>(ring->getPrimitiveSet(0))->setCount(48);
    rose->addDrawable(ring);
    float w = radius * 0.3f, l = radius * 0.9f;
    rose->addDrawable(Shape(GL_TRIANGLES, osg::Vec4(0.9f, 0.1f, 0.1f, 1), {osg::Vec3(-w, 0, 0), osg::Vec3(w, 0, 0), osg::Vec3(0, l, 0)}));
    rose->addDrawable(Shape(GL_TRIANGLES, kWhite, {osg::Vec3(w, 0, 0), osg::Vec3(-w, 0, 0), osg::Vec3(0, -l, 0)}));
    return rose.release();
}

// The longest round length (1, 2 or 5 times a power of ten metres) that fits the pixels.
double RoundLength(double metresPerPixel, double pixels)
{
    // Example: 3 metres per pixel over 100 pixels gives 300 m. The power of ten is 100; 500 is too
    // long and 200 fits, so the result is 200 m.
    double most = metresPerPixel * pixels;
    double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= most)
            return step * power;
    return power;
}

QString LengthText(double metres)
{
    // From 1000 m up, the length is divided by 1000 and takes the first suffix, so 2000 shows as
    // 2; 500 shows as 500 with the second suffix.
    return metres >= 1000.0 ? QString::number(metres / 1000.0) + QString::fromUtf8(" 公里")
                            : QString::number(metres) + QString::fromUtf8(" 米");
}

void SetText(osgText::Text& text, const QString& value)
{
    // The bytes are marked as UTF-8 so that the non-ASCII labels are drawn as characters.
    text.setText(value.toStdString(), osgText::String::ENCODING_UTF8);
}

} // namespace

ScreenOverlays::ScreenOverlays() : mCamera(new osg::Camera)
{
    // Absolute frame and an identity view ignore the parent camera, so the ortho projection set in
    // Update maps vertices straight to pixels.
    mCamera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // Only depth is cleared, so the scene's picture stays under the overlays.
    mCamera->setRenderOrder(osg::Camera::POST_RENDER);
    mCamera->setClearMask(GL_DEPTH_BUFFER_BIT);
    mCamera->setAllowEventFocus(false);
    mCamera->setViewMatrix(osg::Matrixd::identity());
    osg::StateSet* state = mCamera->getOrCreateStateSet();
    // Depth testing is off so the overlays always show, and blending lets the scene show through
    // the panels' 0.75 alpha.
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);

    mStatusBack = Shape(GL_QUADS, kPanel);
    mStatusText = MakeScreenText(13.0f, kWhite);
    mStatusText->setPosition(osg::Vec3(6.0f, 5.0f, 0.0f));
    mStatus = Holding({mStatusBack.get(), mStatusText.get()});

    mProgressFrame = Shape(GL_QUADS, kPanel);
    mProgressFill = Shape(GL_QUADS, osg::Vec4(0.28f, 0.46f, 1.0f, 1.0f));
    mProgress = Holding({mProgressFrame.get(), mProgressFill.get()});

    mNeedle = new osg::MatrixTransform;
    mNeedle->addChild(CompassRose(22.0f));
    mCompass = new osg::MatrixTransform;
    mCompass->addChild(mNeedle);

    mScaleBar = Shape(GL_LINE_STRIP, kWhite);
    mScaleText = MakeScreenText(12.0f, kWhite);
    mScale = Holding({mScaleBar.get(), mScaleText.get()});

    mFrameRate = MakeScreenText(13.0f, kWhite);
    mFrameRate->setAlignment(osgText::Text::CENTER_TOP);
    // The text gets its own geode, which Update reaches as the text's first parent to hide or show
    // it.
    osg::ref_ptr<osg::Geode> frameRate = new osg::Geode;
    frameRate->addDrawable(mFrameRate);

    for (osg::Node* node : {static_cast<osg::Node*>(mStatus.get()), static_cast<osg::Node*>(mProgress.get()),
                            static_cast<osg::Node*>(mCompass.get()), static_cast<osg::Node*>(mScale.get()),
                            static_cast<osg::Node*>(frameRate.get())})
        mCamera->addChild(node);
}

void ScreenOverlays::Update(const SceneContext& context, const OverlayFigures& figures)
{
    const SceneOption& option = *context.option;
    float width = float(figures.width), height = float(figures.height);
    // Set again each frame, so a resized view keeps one unit per pixel with its origin at the
    // bottom left.
    mCamera->setProjectionMatrix(osg::Matrixd::ortho2D(0.0, width, 0.0, height));
    mStatus->setNodeMask(option.GetIsStatusBarVisible() ? ~0u : 0u);
    mProgress->setNodeMask(option.GetIsProcessBarVisible() ? ~0u : 0u);
    mCompass->setNodeMask(option.GetIsControlPlaneVisible() ? ~0u : 0u);
    mScale->setNodeMask(option.GetIsScaleVisible() ? ~0u : 0u);
    mFrameRate->getParent(0)->setNodeMask(option.GetIsFPSVisible() ? ~0u : 0u);

    UpdateStatus(context, figures);
    UpdateProgress(figures);
    UpdateScale(context, figures);
    // North on the screen turns against the camera's heading.
    mCompass->setMatrix(osg::Matrixd::translate(width - 32.0f, height - 32.0f, 0.0f));
    mNeedle->setMatrix(osg::Matrixd::rotate(context.camera.heading * kDegree, osg::Vec3d(0, 0, 1)));
    // At the top in the middle: the viewer's tool strip covers the top left corner.
    mFrameRate->setPosition(osg::Vec3(width / 2.0f, height - 6.0f, 0.0f));
    SetText(*mFrameRate, QString::fromUtf8("帧率 %1").arg(figures.framesPerSecond, 0, 'f', 1));
}

void ScreenOverlays::UpdateStatus(const SceneContext& context, const OverlayFigures& figures)
{
    SetRectangle(*mStatusBack, 0.0f, 0.0f, float(figures.width), kBarHeight);
    // Height above the sphere is the eye's distance from the globe's centre minus kGlobeRadius.
    double eyeHeight = engine::CameraEye(context.camera).length() - kGlobeRadius;
    SetText(*mStatusText, QString::fromUtf8("经度 %1°  纬度 %2°  高度 %3 米")
                              .arg(context.camera.longitude, 0, 'f', 6)
                              .arg(context.camera.latitude, 0, 'f', 6)
                              .arg(eyeHeight, 0, 'f', 1));
}

void ScreenOverlays::UpdateProgress(const OverlayFigures& figures)
{
    // The share of the tiles asked for since the view was last complete that have come in.
    mMostPending = figures.pendingTiles == 0 ? 0 : std::max(mMostPending, figures.pendingTiles);
    // Example: with a peak of 40 and 10 still pending, done is 0.75, and the fill covers 87 of the
    // 116 pixels inside the frame.
    float done = mMostPending == 0 ? 1.0f : 1.0f - float(figures.pendingTiles) / float(mMostPending);
    float right = float(figures.width) - 8.0f, left = right - 120.0f, bottom = kBarHeight + 6.0f;
    SetRectangle(*mProgressFrame, left, bottom, right, bottom + 10.0f);
    SetRectangle(*mProgressFill, left + 2.0f, bottom + 2.0f, left + 2.0f + (right - left - 4.0f) * done, bottom + 8.0f);
}

void ScreenOverlays::UpdateScale(const SceneContext& context, const OverlayFigures& figures)
{
    // Metres per pixel is the view's height at the camera's range, 2·range·tan(fov/2), divided by
    // its pixels. Example: a range of 10000 m, 60 degrees and 600 pixels give about 19.2 m per
    // pixel. RoundLength then picks 1000 m, drawn about 52 pixels long.
    double metresPerPixel = 2.0 * context.camera.range * std::tan(context.fieldOfView * kDegree / 2) / figures.height;
    double metres = RoundLength(metresPerPixel, 100.0);
    float pixels = float(metres / metresPerPixel), x = 10.0f, y = kBarHeight + 8.0f;
    // The line rises 6 pixels at both ends of the horizontal bar.
    SetPoints(*mScaleBar, {osg::Vec3(x, y + 6, 0), osg::Vec3(x, y, 0), osg::Vec3(x + pixels, y, 0), osg::Vec3(x + pixels, y + 6, 0)});
    mScaleText->setPosition(osg::Vec3(x + 4.0f, y + 4.0f, 0.0f));
    SetText(*mScaleText, LengthText(metres));
}
