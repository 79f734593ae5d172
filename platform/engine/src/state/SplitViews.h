// Split views: the window shared by two, three or four views of the scene, each with its own
// camera. Mouse input steers the view it falls in; the others keep their cameras.
#pragma once

#include <engine/CameraState.h>

#include <base/NerqPoint.h>

#include <vector>

struct SceneContext;

struct ViewRect
{
    int x = 0, y = 0;          // top left, in window pixels from the top
    int width = 1, height = 1;
};

// The views of a split mode: 0 one, 1 two side by side, 2 two stacked, 3 four, 4 three (one on the
// left, two stacked on the right); any other mode one.
std::vector<ViewRect> SplitViewRects(int mode, int width, int height);
// Makes the view under the point the steered one (its camera becomes the scene's camera) and
// returns its rectangle.
ViewRect ActivateViewAt(SceneContext& context, int mode, int width, int height, const NerqPoint& point);
// The rectangle of the steered view.
ViewRect ActiveView(const SceneContext& context, int mode, int width, int height);
// The camera of each view of the mode, the steered one's being the scene's camera.
std::vector<CameraState> ViewCameras(SceneContext& context, int mode);
