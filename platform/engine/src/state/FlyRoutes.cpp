// Fly-route files (".fpf") are XML; their layout is in docs/engine-flyroutes.md.
#include <engine/FlyRoute.h>
#include <engine/FlyRoutes.h>

#include <pugixml.hpp>

#include <boost/make_shared.hpp>

#include <QFile>

#include <cmath>

namespace {

// Reads the five attributes in step. Longitude and latitude must be present; altitude, heading and
// tilt become 0 when absent. A stop is refused when any value is not finite or the position lies
// outside ±180 by ±90.
bool ReadStop(const pugi::xml_node& node, FlyStop& stop)
{
    const char* names[] = {"longitude", "latitude", "altitude", "heading", "tilt"};
    double* values[] = {&stop.longitude, &stop.latitude, &stop.altitude, &stop.heading, &stop.tilt};
    for (int i = 0; i < 5; ++i) {
        pugi::xml_attribute attribute = node.attribute(names[i]);
        if (!attribute && i < 2)
            return false;
        *values[i] = attribute.as_double(0.0);
        if (!std::isfinite(*values[i]))
            return false;
    }
    return std::abs(stop.longitude) <= 180.0 && std::abs(stop.latitude) <= 90.0;
}

FlyRoutePtr ReadRoute(const pugi::xml_node& node)
{
    FlyRoutePtr route = boost::make_shared<FlyRoute>();
    route->SetName(node.attribute("name").as_string());
    // The route's own speed is the default, and it is kept for a missing, non-finite or
    // non-positive value.
    double speed = node.attribute("speed").as_double(route->GetSpeed());
    if (std::isfinite(speed) && speed > 0.0)
        route->SetSpeed(speed);
    route->SetIsAltitudeFixed(node.attribute("altitudeFixed").as_bool(false));
    route->SetIsTiltFixed(node.attribute("tiltFixed").as_bool(false));
    route->SetIsHeadingFixed(node.attribute("headingFixed").as_bool(false));
    route->SetIsFlyingLoop(node.attribute("loop").as_bool(false));
    route->SetIsStopsVisible(node.attribute("stopsVisible").as_bool(true));
    route->SetIsLinesVisible(node.attribute("linesVisible").as_bool(true));
    for (pugi::xml_node stopNode : node.children("Stop")) {
        FlyStop stop;
        // One unreadable stop drops the whole route.
        if (!ReadStop(stopNode, stop))
            return FlyRoutePtr();
        route->AddStop(stop);
    }
    // A route needs two stops to have a segment to fly.
    return route->GetStops().size() >= 2 ? route : FlyRoutePtr();
}

} // namespace

bool FlyRoutes::FromFile(const std::string& path)
{
    // Clearing first means every failure below leaves an empty list with no current route.
    Clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), bytes.size()))
        return false;
    // Only FlyRoute children of a FlyRoutes root are read; refused routes are skipped and the rest
    // keep their file order.
    for (pugi::xml_node node : document.child("FlyRoutes").children("FlyRoute")) {
        FlyRoutePtr route = ReadRoute(node);
        if (route)
            mRoutes.push_back(route);
    }
    mCurrent = mRoutes.empty() ? -1 : 0;
    // A readable file without any usable route still returns false.
    return !mRoutes.empty();
}

FlyRoutePtr FlyRoutes::GetItem(int index) const
{
    // Out-of-range indices, including -1 when there is no current route, give a null pointer.
    return index >= 0 && index < GetCount() ? mRoutes[index] : FlyRoutePtr();
}

FlyRoutePtr FlyRoutes::GetCurrentRoute() const
{
    return GetItem(mCurrent);
}

bool FlyRoutes::SetCurrentRoute(int index)
{
    // An invalid index leaves the current route unchanged.
    if (index < 0 || index >= GetCount())
        return false;
    mCurrent = index;
    return true;
}

void FlyRoutes::Clear()
{
    mRoutes.clear();
    mCurrent = -1;
}
