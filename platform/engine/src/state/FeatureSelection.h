// Selecting an object of a layer by clicking on it.
#pragma once

#include "state/ScreenPick.h"

class Layer3Ds;

// Selects the object that the ray meets first among the visible, selectable layers: its feature
// id becomes that layer's selection. Every other selection is emptied, also when the ray meets
// nothing or an object without an id.
void SelectFeatureAt(Layer3Ds& layers, const engine::ScreenRay& ray);
