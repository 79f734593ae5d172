/*
 * Lays the window out in split-view rectangles and keeps one camera per view in the context. The
 * steered view's camera lives in context.camera and the others in context.views; switching views
 * swaps them.
 */
#include "state/SplitViews.h"

#include "state/SceneContext.h"

#include <algorithm>

std::vector<ViewRect> SplitViewRects(int mode, int width, int height)
{
    // Sizes and halves of at least 1 keep every rectangle non-empty, and the right or bottom part
    // takes the odd pixel. For example, width 801 splits into 400 and 401.
    int w = std::max(1, width), h = std::max(1, height);
    int halfW = std::max(1, w / 2), halfH = std::max(1, h / 2);
    switch (mode) {
    case 1: return {{0, 0, halfW, h}, {halfW, 0, w - halfW, h}};
    case 2: return {{0, 0, w, halfH}, {0, halfH, w, h - halfH}};
    case 3:
        return {{0, 0, halfW, halfH}, {halfW, 0, w - halfW, halfH}, {0, halfH, halfW, h - halfH},
                {halfW, halfH, w - halfW, h - halfH}};
    case 4: return {{0, 0, halfW, h}, {halfW, 0, w - halfW, halfH}, {halfW, halfH, w - halfW, h - halfH}};
    default: return {{0, 0, w, h}};
    }
}

std::vector<CameraState> ViewCameras(SceneContext& context, int mode)
{
    // Only the number of views matters here, so a 1 by 1 window is enough.
    size_t count = SplitViewRects(mode, 1, 1).size();
    // New views start where the steered one looks.
    if (context.views.size() < count)
        context.views.resize(count, context.camera);
    // A steered index left over from a mode with more views falls back to the first view.
    if (context.activeView >= int(count))
        context.activeView = 0;
    // Only the first count stored cameras are used; views kept from a mode with more views stay
    // stored.
    std::vector<CameraState> cameras(context.views.begin(), context.views.begin() + count);
    cameras[context.activeView] = context.camera;
    return cameras;
}

ViewRect ActivateViewAt(SceneContext& context, int mode, int width, int height, const NerqPoint& point)
{
    std::vector<ViewRect> rects = SplitViewRects(mode, width, height);
    ViewCameras(context, mode);
    for (int i = 0; i < int(rects.size()); ++i) {
        const ViewRect& r = rects[i];
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height &&
            i != context.activeView) {
            // The steered camera is stored back before the new view's camera replaces it. Any
            // flight stops, so it can't go on moving the newly steered view.
            context.views[context.activeView] = context.camera;
            context.camera = context.views[i];
            context.flight.active = false;
            context.activeView = i;
        }
    }
    return rects[context.activeView];
}

ViewRect ActiveView(const SceneContext& context, int mode, int width, int height)
{
    std::vector<ViewRect> rects = SplitViewRects(mode, width, height);
    // When activeView comes from a mode with more views, the first rectangle is returned and the
    // context is left unchanged.
    return rects[context.activeView < int(rects.size()) ? context.activeView : 0];
}
