// Everything a frame's picture depends on that the scene's handles can change, as a list of
// numbers: two equal signatures mean a newly drawn frame would look like the last one.
#pragma once

#include <vector>

class Scene;

std::vector<double> FrameSignature(const Scene& scene, int width, int height);
// True when a visible layer asks to be drawn in every frame.
bool AnyLayerAlwaysRendered(const Scene& scene);
