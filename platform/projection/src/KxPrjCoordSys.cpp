// KxPrjCoordSys on PROJ: one context per object, the horizontal part of the system,
// and a normalised operation from its geographic system (lon, lat) to it (x, y).
#include <projection/KxPrjCoordSys.h>

#include "CoordSysText.h"

#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

// Per-object PROJ state; the destructor frees the operation and system before the context they
// were made in.
struct KxPrjCoordSys::Impl
{
    // Kept so a copy can build its own context from the same text.
    std::string definition;
    PJ_CONTEXT* context = nullptr;
    PJ* system = nullptr;    // the horizontal system projected with
    PJ* operation = nullptr; // geographic (lon, lat) -> system (x, y)

    Impl() = default;
    // Not copyable: the PJ objects belong to this context.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        proj_destroy(operation);
        proj_destroy(system);
        proj_context_destroy(context);
    }

    // Null when the definition names no geographic or projected system.
    static std::unique_ptr<Impl> Create(const std::string& definition);
};

namespace {

bool IsGeographicType(PJ_TYPE type)
{
    // 2D and 3D geographic systems both count.
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

// Strips what lies around the horizontal system: a datum-shift binding (the
// projection works within the system's own datum) and a vertical part (z passes through).
PJ* HorizontalSystem(PJ_CONTEXT* context, PJ* object)
{
    // Loops because the wrappers can nest, such as a bound system inside a compound one. Each
    // layer is destroyed as it is stripped, so the caller hands over object and gets back the
    // innermost system, or null when PROJ returns none.
    for (;;)
    {
        PJ* inner = nullptr;
        const PJ_TYPE type = proj_get_type(object);
        if (type == PJ_TYPE_BOUND_CRS)
            inner = proj_get_source_crs(context, object);
        else if (type == PJ_TYPE_COMPOUND_CRS)
            inner = proj_crs_get_sub_crs(context, object, 0);
        else
            return object;
        proj_destroy(object);
        if (!inner)
            return nullptr;
        object = inner;
    }
}

} // namespace

// Builds the context, the horizontal system and the operation in that order. Any failure returns
// null, and the unique_ptr frees whatever was made.
std::unique_ptr<KxPrjCoordSys::Impl> KxPrjCoordSys::Impl::Create(const std::string& definition)
{
    if (definition.empty())
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->definition = definition;
    // An empty definition, such as CoordSysTextFromXML's result for a bad document, returned above
    // before any context was made.
    impl->context = proj_context_create();
    if (!impl->context)
        return nullptr;
    // Failures are reported by the result; a profile's text must not fetch anything.
    proj_log_level(impl->context, PJ_LOG_NONE);
    proj_context_set_enable_network(impl->context, 0);

    PJ* object = proj_create(impl->context, CoordSysTextForProj(definition).c_str());
    if (!object)
        return nullptr;
    // HorizontalSystem has already destroyed object when it returns null.
    impl->system = HorizontalSystem(impl->context, object);
    if (!impl->system)
        return nullptr;
    const PJ_TYPE type = proj_get_type(impl->system);
    if (type != PJ_TYPE_PROJECTED_CRS && !IsGeographicType(type))
        return nullptr;

    // The operation starts from the system's own geodetic system, so no datum shift is involved.
    PJ* geographic = proj_crs_get_geodetic_crs(impl->context, impl->system);
    if (!geographic)
        return nullptr;
    PJ* operation = proj_create_crs_to_crs_from_pj(impl->context, geographic, impl->system, nullptr, nullptr);
    proj_destroy(geographic);
    if (!operation)
        return nullptr;
    // Normalising puts longitude before latitude and easting before northing, matching the x, y
    // order Forward and Inverse use.
    impl->operation = proj_normalize_for_visualization(impl->context, operation);
    proj_destroy(operation);
    if (!impl->operation)
        return nullptr;
    return impl;
}

KxPrjCoordSys::KxPrjCoordSys() = default;

KxPrjCoordSys::KxPrjCoordSys(int epsgCode)
{
    FromEPSG(epsgCode);
}

KxPrjCoordSys::KxPrjCoordSys(const KxPrjCoordSys& other)
{
    std::string definition;
    {
        // Only the definition is read under other's lock; the new context is built after releasing
        // it.
        std::lock_guard<std::mutex> lock(other.mMutex);
        if (other.mImpl)
            definition = other.mImpl->definition;
    }
    // If other has no system the definition is empty, and this copy has none either.
    mImpl = Impl::Create(definition);
}

KxPrjCoordSys& KxPrjCoordSys::operator=(const KxPrjCoordSys& other)
{
    if (this == &other)
        return *this;
    // The copy is built before this lock is taken. Because lock is destroyed before copy, the old
    // Impl swapped into copy is freed after the lock is released.
    KxPrjCoordSys copy(other);
    std::lock_guard<std::mutex> lock(mMutex);
    mImpl.swap(copy.mImpl);
    return *this;
}

KxPrjCoordSys::~KxPrjCoordSys() = default;

bool KxPrjCoordSys::FromEPSG(int epsgCode)
{
    // Zero and negative codes are refused without calling PROJ; on any failure the current system
    // is kept.
    if (epsgCode <= 0)
        return false;
    // 4547 becomes "EPSG:4547".
    std::unique_ptr<Impl> impl = Impl::Create("EPSG:" + std::to_string(epsgCode));
    if (!impl)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    mImpl = std::move(impl);
    return true;
}

bool KxPrjCoordSys::FromXML(const NerqUnicodeString& subDocument, int /*version*/)
{
    // The system is built before locking, so other calls on this object wait only for the swap.
    std::unique_ptr<Impl> impl = Impl::Create(CoordSysTextFromXML(subDocument.ToStd()));
    if (!impl)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    mImpl = std::move(impl);
    return true;
}

bool KxPrjCoordSys::IsValid() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImpl != nullptr;
}

bool KxPrjCoordSys::IsProjected() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImpl && proj_get_type(mImpl->system) == PJ_TYPE_PROJECTED_CRS;
}

bool KxPrjCoordSys::IsGeographic() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImpl && IsGeographicType(proj_get_type(mImpl->system));
}

int KxPrjCoordSys::GetEPSGCode() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mImpl)
        return -1;
    const char* authority = proj_get_id_auth_name(mImpl->system, 0);
    const char* code = proj_get_id_code(mImpl->system, 0);
    // An EPSG identifier on the system itself is returned directly.
    if (authority && code && std::strcmp(authority, "EPSG") == 0)
        return std::atoi(code);

    // A WKT or PROJ string without an identifier: accept only a full match.
    int* confidence = nullptr;
    PJ_OBJ_LIST* matches = proj_identify(mImpl->context, mImpl->system, "EPSG", nullptr, &confidence);
    int result = -1;
    // confidence[0] == 100 requires the best candidate to match exactly; a lower score leaves -1.
    if (matches && proj_list_get_count(matches) > 0 && confidence[0] == 100)
    {
        PJ* match = proj_list_get(mImpl->context, matches, 0);
        if (const char* matchCode = proj_get_id_code(match, 0))
            result = std::atoi(matchCode);
        proj_destroy(match);
    }
    // Both lists are freed on every path after the lookup.
    proj_int_list_destroy(confidence);
    proj_list_destroy(matches);
    return result;
}

NerqUnicodeString KxPrjCoordSys::ToWKT() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    NerqUnicodeString wkt;
    if (mImpl)
        if (const char* text = proj_as_wkt(mImpl->context, mImpl->system, PJ_WKT2_2019, nullptr))
            wkt.FromStd(text);
    return wkt;
}

std::unique_ptr<KxPrjCoordSys> KxPrjCoordSys::Clone() const
{
    return std::make_unique<KxPrjCoordSys>(*this);
}

bool KxPrjCoordSys::Forward(NerqPoint3D* points, int count) const
{
    return Transform(points, count, true);
}

bool KxPrjCoordSys::Inverse(NerqPoint3D* points, int count) const
{
    return Transform(points, count, false);
}

bool KxPrjCoordSys::Transform(NerqPoint3D* points, int count, bool forward) const
{
    // With no points, the call succeeds only when nothing was asked for.
    if (!points)
        return count <= 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::lock_guard<std::mutex> lock(mMutex);
    bool allConverted = true;
    for (int i = 0; i < count; ++i)
    {
        NerqPoint3D& p = points[i];
        bool converted = false;
        if (mImpl)
        {
            // The error state is reset for each point, so one failure does not mark the next.
            proj_errno_reset(mImpl->operation);
            const PJ_COORD out =
                proj_trans(mImpl->operation, forward ? PJ_FWD : PJ_INV, proj_coord(p.x, p.y, 0, HUGE_VAL));
            // A point counts as converted only with no PROJ error and a finite x and y.
            converted = proj_errno(mImpl->operation) == 0 && std::isfinite(out.xy.x) && std::isfinite(out.xy.y);
            if (converted)
            {
                p.x = out.xy.x;
                p.y = out.xy.y;
            }
        }
        if (!converted)
        {
            // Without a system every point ends up NaN and the call returns false.
            p.x = p.y = nan;
            allConverted = false;
        }
    }
    return allConverted;
}
