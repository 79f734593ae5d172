/*
 * Flattens the scene state that affects drawing into one vector of doubles in a fixed order: view
 * size, camera and views, scene modes and options, then each 3D layer, each terrain layer, fly
 * playback and the child counts of two scene graph groups. Each variable-length list is preceded
 * by its length, so different contents cannot line up into the same sequence. Object addresses are
 * written as numbers, so swapping a layer or node for an equal-looking one still changes the
 * result.
 */
#include "state/FrameSignature.h"

#include "state/SceneContext.h"

#include <engine/FlyManager.h>
#include <engine/FlyRoutes.h>
#include <engine/GeoStyle3D.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneOption.h>
#include <engine/Selection3D.h>
#include <engine/Sun.h>
#include <engine/TerrainLayer.h>
#include <engine/TerrainLayers.h>

#include <cstdint>

namespace {

void AddPointer(std::vector<double>& out, const void* pointer)
{
    // The address is only compared between signatures, never turned back into a pointer.
    out.push_back(double(reinterpret_cast<std::uintptr_t>(pointer)));
}

void AddCamera(std::vector<double>& out, const CameraState& camera)
{
    out.insert(out.end(), {camera.longitude, camera.latitude, camera.height, camera.range, camera.heading, camera.tilt});
}

void AddStyle(std::vector<double>& out, const GeoStyle3D& style)
{
    out.insert(out.end(), {style.GetBottomAltitude(), double(style.GetFill3DMode()), double(style.GetFillForeColor()),
                           double(style.GetLineColor())});
}

void AddLayer(std::vector<double>& out, const Layer3D& layer)
{
    // The layer object and its node are both recorded, so attaching new content changes the
    // signature even when every setting stays the same.
    AddPointer(out, &layer);
    AddPointer(out, layer.GetNode());
    bool coarse = false, finer = false, finest = false;
    layer.GetLoadTextureLOD(coarse, finer, finest);
    // The refresh count is part of the list, so each Layer3D::Refresh produces a different
    // signature.
    out.insert(out.end(), {double(layer.GetIsVisible()), double(layer.GetIsShadowEnable()),
                           double(layer.GetIsBackgroundTransparent()), double(layer.GetOpaqueRate()),
                           layer.GetMinVisibleAltitude(), layer.GetMaxVisibleAltitude(), double(coarse), double(finer),
                           double(finest), double(layer.GetCullMode()), double(layer.GetObjectVisibleFlag()),
                           double(layer.GetRefreshCount())});
    // The count comes first, so the ids cannot be mistaken for the style values that follow them.
    out.push_back(double(layer.GetObjectVisibleIds().size()));
    for (int id : layer.GetObjectVisibleIds())
        out.push_back(id);
    AddStyle(out, *layer.GetStyle3D());
    const Selection3D& selection = *layer.GetSelection3D();
    // The selection's own style and ids count too, so selecting or restyling the selection changes
    // the signature.
    AddStyle(out, *selection.GetStyle3D());
    out.push_back(selection.GetCount());
    for (int i = 0; i < selection.GetCount(); ++i)
        out.push_back(selection.GetItem(i));
}

} // namespace

std::vector<double> FrameSignature(const Scene& scene, int width, int height)
{
    const SceneContext& context = *scene.GetContext();
    // Width and height come first, so resizing the view alone changes the signature; an active
    // flight also shows here.
    std::vector<double> out{double(width), double(height), context.fieldOfView, double(context.activeView),
                            double(context.flight.active)};
    AddCamera(out, context.camera);
    // Stored views are preceded by their number, like every other list.
    out.push_back(double(context.views.size()));
    for (const CameraState& view : context.views)
        AddCamera(out, view);
    out.insert(out.end(), {double(scene.GetStereoMode()), double(scene.GetParallaxMode()),
                           double(scene.GetMultiViewportMode()), scene.GetCameraSeparation(),
                           double(scene.GetRefreshCount())});
    const SceneOption& option = *scene.GetSceneOption();
    out.insert(out.end(), {double(option.GetIsLatLonGridVisible()), double(option.GetIsLatLonGridTextVisible()),
                           double(option.GetIsAtmosphereVisible()), double(option.GetIsStarVisible()),
                           double(option.GetIsOceanVisible()), double(option.GetIsStatusBarVisible()),
                           double(option.GetIsProcessBarVisible()), double(option.GetIsControlPlaneVisible()),
                           double(option.GetIsScaleVisible()), double(option.GetIsFPSVisible()),
                           double(scene.GetSun()->GetIsVisible())});
    const Layer3Ds& layers = *scene.GetLayer3Ds();
    out.push_back(layers.GetCount());
    for (int i = 0; i < layers.GetCount(); ++i)
        AddLayer(out, *layers.GetItem(NerqVariant(i)));
    const TerrainLayers& terrain = *scene.GetTerrainLayers();
    out.push_back(terrain.GetCount());
    for (int i = 0; i < terrain.GetCount(); ++i) {
        TerrainLayerPtr layer = terrain.GetItem(NerqVariant(i));
        // A terrain layer contributes only its identity, its node and its visibility.
        AddPointer(out, layer.get());
        AddPointer(out, layer->GetNode());
        out.push_back(layer->GetIsVisible());
    }
    const FlyManager& fly = *scene.GetFlyManager();
    // Status, flown distance and current route change with playback, so each step that moves the
    // distance gives a new signature.
    out.push_back(double(fly.GetFlyStatus()));
    out.push_back(fly.GetFlownDistance());
    AddPointer(out, fly.GetRoutes()->GetCurrentRoute().get());
    // The child counts of the root and layer groups catch nodes added or removed outside the lists
    // above.
    out.push_back(double(context.root->getNumChildren()));
    out.push_back(double(context.layers->getNumChildren()));
    return out;
}

bool AnyLayerAlwaysRendered(const Scene& scene)
{
    const Layer3Ds& layers = *scene.GetLayer3Ds();
    for (int i = 0; i < layers.GetCount(); ++i) {
        Layer3DPtr layer = layers.GetItem(NerqVariant(i));
        // Hidden layers never force drawing, whatever their setting.
        if (layer->GetIsVisible() && layer->GetIsAlwaysRender())
            return true;
    }
    return false;
}
