// Forward declarations, shared handle types and value codes of the scene engine.
#pragma once

#include <boost/shared_ptr.hpp>

class SceneControl;
class Scene;
class SceneOption;
class Sun;
class Layer3Ds;
class Layer3D;
class GeoStyle3D;
class Selection3D;
class TerrainLayers;
class TerrainLayer;
class Layer3DServicesList;
class Layer3DServiceInfo;
class Layer3DURLParam;
class CacheConfigue;
class FlyingOperator;
class FlyManager;
class FlyRoutes;
class FlyRoute;
class Rectangle2D;

typedef boost::shared_ptr<Scene> ScenePtr;
typedef boost::shared_ptr<SceneOption> SceneOptionPtr;
typedef boost::shared_ptr<Sun> SunPtr;
typedef boost::shared_ptr<Layer3Ds> Layer3DsPtr;
typedef boost::shared_ptr<Layer3D> Layer3DPtr;
typedef boost::shared_ptr<GeoStyle3D> GeoStyle3DPtr;
typedef boost::shared_ptr<Selection3D> Selection3DPtr;
typedef boost::shared_ptr<TerrainLayers> TerrainLayersPtr;
typedef boost::shared_ptr<TerrainLayer> TerrainLayerPtr;
typedef boost::shared_ptr<Layer3DServicesList> Layer3DServicesListPtr;
typedef boost::shared_ptr<Layer3DServiceInfo> Layer3DServiceInfoPtr;
typedef boost::shared_ptr<Layer3DURLParam> Layer3DURLParamPtr;
typedef boost::shared_ptr<CacheConfigue> CacheConfiguePtr;
typedef boost::shared_ptr<FlyingOperator> FlyingOperatorPtr;
typedef boost::shared_ptr<FlyManager> FlyManagerPtr;
typedef boost::shared_ptr<FlyRoutes> FlyRoutesPtr;
typedef boost::shared_ptr<FlyRoute> FlyRoutePtr;
typedef boost::shared_ptr<Rectangle2D> Rectangle2DPtr;

// Layer type codes shared with the layer tree and the base-map panel.
enum Layer3DType
{
    LT_Image = 1,
    LT_Terrain = 8,
    LT_Model = 10,
    LT_ModelCache = 15,
    LT_WMTS = 12,
    LT_BingMaps = 22,
    LT_OpenStreetMaps = 24
};

// Radius of the globe's sphere, the same as the converters use.
const double kGlobeRadius = 6378137.0;
