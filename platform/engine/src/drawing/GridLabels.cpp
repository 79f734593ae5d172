#include "drawing/GridLabels.h"

#include "drawing/EngineFont.h"
#include "state/GeoFrame.h"
#include "state/SceneContext.h"

#include <engine/SceneOption.h>

#include <osg/Geode>

#include <QString>

#include <cmath>

namespace {

const double kStep = 15.0;   // degrees, as the grid's lines
// After the models and what is transparent.
const int kLabelBin = 20;

QString Degrees(double value, const char* positive, const char* negative)
{
    if (value == 0.0)
        return QString::fromUtf8("0°");
    return QString::fromUtf8(value > 0 ? positive : negative) + QString::number(std::abs(value)) + QString::fromUtf8("°");
}

// Labels of crossings seen more slanted than this from the eye are not drawn: towards the rim the
// crossings crowd together and their labels would pile up there.
const double kMostSlant = 0.3;   // cosine of the angle between the up direction and the eye

// A label shows only while its crossing lies on the side of the globe that faces the eye: one
// beyond the rim would otherwise show through the globe, or beside it in space.
class FacingTheEye : public osg::Drawable::CullCallback
{
public:
    explicit FacingTheEye(const osg::Vec3d& crossing) : mCrossing(crossing), mUp(crossing)
    {
        mUp.normalize();
    }

    bool cull(osg::NodeVisitor* visitor, osg::Drawable*, osg::RenderInfo*) const override
    {
        // The labels stand in world coordinates, so the eye point is the world's.
        osg::Vec3d towardsEye = visitor->getEyePoint() - mCrossing;
        towardsEye.normalize();
        return towardsEye * mUp < kMostSlant;
    }

private:
    osg::Vec3d mCrossing;
    osg::Vec3d mUp;
};

} // namespace

osg::Node* CreateGridLabels()
{
    osg::ref_ptr<osg::Geode> labels = new osg::Geode;
    labels->setName("latlon-grid-labels");
    for (double lat = -90.0 + kStep; lat < 90.0; lat += kStep) {
        for (double lon = -180.0; lon < 180.0; lon += kStep) {
            osg::ref_ptr<osgText::Text> text = MakeScreenText(12.0f, osg::Vec4(1.0f, 0.95f, 0.6f, 1.0f));
            text->setDataVariance(osg::Object::STATIC);
            text->setCharacterSizeMode(osgText::Text::SCREEN_COORDS);
            text->setAutoRotateToScreen(true);
            text->setAlignment(osgText::Text::LEFT_BOTTOM);
            const osg::Vec3d crossing = engine::GeoToWorld(lon, lat, 0.0);
            text->setPosition(crossing);
            text->setCullCallback(new FacingTheEye(crossing));
            QString label = Degrees(lon, "东经", "西经") + " " + Degrees(lat, "北纬", "南纬");
            text->setText(label.toStdString(), osgText::String::ENCODING_UTF8);
            labels->addDrawable(text);
        }
    }
    osg::StateSet* state = labels->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Upright on the screen, a label would sink into the globe where it curves towards the eye:
    // labels are drawn over everything, after it, since only those facing the eye are drawn.
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setRenderBinDetails(kLabelBin, "RenderBin");
    return labels.release();
}

void ApplyGridLabelOptions(SceneContext& context)
{
    bool shown = context.option->GetIsLatLonGridVisible() && context.option->GetIsLatLonGridTextVisible();
    if (shown && context.gridLabels->getNumChildren() == 0)
        context.gridLabels->addChild(CreateGridLabels());
    context.gridLabels->setNodeMask(shown ? ~0u : 0u);
}
