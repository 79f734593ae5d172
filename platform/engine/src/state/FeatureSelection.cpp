/*
 * Casts one ray into the node of each visible, selectable layer and keeps the nearest hit, then
 * rewrites every layer's selection so that only the chosen layer can hold the hit feature's id.
 */
#include "state/FeatureSelection.h"

#include "drawing/FeatureDisplay.h"

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Selection3D.h>

void SelectFeatureAt(Layer3Ds& layers, const engine::ScreenRay& ray)
{
    Layer3DPtr chosen;
    engine::PickHit nearest;
    for (int i = 0; i < layers.GetCount(); ++i) {
        Layer3DPtr layer = layers.GetItem(NerqVariant(i));
        engine::PickHit hit;
        if (!layer->IsValid() || !layer->GetNode() || !layer->GetIsVisible() || !layer->GetIsSelectable() ||
            !engine::IntersectNode(*layer->GetNode(), ray, hit))
            continue;
        // The first hit sets the baseline, and a later layer wins only when it is strictly nearer,
        // so on a tie the earlier layer in the list keeps the hit.
        if (!chosen || hit.distance < nearest.distance) {
            chosen = layer;
            nearest = hit;
        }
    }
    unsigned id = 0;
    bool identified = chosen && nearest.drawable.valid() && FeatureIdOf(*nearest.drawable, nearest.vertex, id);
    for (int i = 0; i < layers.GetCount(); ++i) {
        Layer3DPtr layer = layers.GetItem(NerqVariant(i));
        // Layers skipped above are cleared and resynced too, so an old selection never outlives a
        // click elsewhere.
        layer->GetSelection3D()->Clear();
        if (identified && layer == chosen)
            layer->GetSelection3D()->Add(int(id));
        layer->SyncSelection();
    }
}
