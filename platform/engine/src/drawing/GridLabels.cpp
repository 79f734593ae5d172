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

QString Degrees(double value, const char* positive, const char* negative)
{
    if (value == 0.0)
        return QString::fromUtf8("0°");
    return QString::fromUtf8(value > 0 ? positive : negative) + QString::number(std::abs(value)) + QString::fromUtf8("°");
}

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
            text->setPosition(engine::GeoToWorld(lon, lat, 0.0));
            QString label = Degrees(lon, "东经", "西经") + " " + Degrees(lat, "北纬", "南纬");
            text->setText(label.toStdString(), osgText::String::ENCODING_UTF8);
            labels->addDrawable(text);
        }
    }
    labels->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return labels.release();
}

void ApplyGridLabelOptions(SceneContext& context)
{
    bool shown = context.option->GetIsLatLonGridVisible() && context.option->GetIsLatLonGridTextVisible();
    if (shown && context.gridLabels->getNumChildren() == 0)
        context.gridLabels->addChild(CreateGridLabels());
    context.gridLabels->setNodeMask(shown ? ~0u : 0u);
}
