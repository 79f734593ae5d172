// Test helper: Earth-centred coordinates of a WGS84 position, computed by PROJ
// (EPSG:4979 to EPSG:4978) as a check independent of the program's geodesy.
#pragma once

#include <proj.h>

#include <array>

inline std::array<double, 3> ProjEcef(double lon, double lat, double height)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* transform = proj_create_crs_to_crs(context, "EPSG:4979", "EPSG:4978", nullptr);
    PJ* normalized = proj_normalize_for_visualization(context, transform);
    const PJ_COORD out = proj_trans(normalized, PJ_FWD, proj_coord(lon, lat, height, 0));
    proj_destroy(normalized);
    proj_destroy(transform);
    proj_context_destroy(context);
    return {out.xyz.x, out.xyz.y, out.xyz.z};
}
