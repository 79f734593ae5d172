// A coordinate reference system and its projection between geographic coordinates
// (longitude, latitude in degrees) and the system's own (x, y), on PROJ.
//
// Made from an EPSG code, or by FromXML from a "qrl:CoordinateReferenceSystem"
// sub-document whose trimmed text is an EPSG code ("EPSG:4547"), WKT or a PROJ
// string. Forward and Inverse work in place; z is passed through unchanged.
//
// Each object owns its own PROJ context. Calls on one object are serialised, so
// sharing one between threads is safe but makes them wait on each other: a worker
// thread should work on its own Clone.
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>

#include <memory>
#include <mutex>

class KxPrjCoordSys
{
public:
    // An object without a system: every projection fails until one is set.
    KxPrjCoordSys();
    explicit KxPrjCoordSys(int epsgCode);
    // Copies get a PROJ context of their own.
    KxPrjCoordSys(const KxPrjCoordSys& other);
    KxPrjCoordSys& operator=(const KxPrjCoordSys& other);
    ~KxPrjCoordSys();

    // Both return false, and keep the system held so far, when the text names no
    // geographic or projected system. The version argument is not used.
    bool FromEPSG(int epsgCode);
    bool FromXML(const NerqUnicodeString& subDocument, int version);

    bool IsValid() const;
    bool IsProjected() const;
    bool IsGeographic() const;
    // The EPSG code of the (horizontal) system, -1 when it has none.
    int GetEPSGCode() const;
    // The system as WKT (ISO 19162:2019), empty when there is none.
    NerqUnicodeString ToWKT() const;

    std::unique_ptr<KxPrjCoordSys> Clone() const;

    // Geographic (x longitude, y latitude, degrees) to the system's x, y; Inverse the
    // other way. A point that cannot be converted gets NaN in x and y, and the call
    // returns false; the other points are still converted.
    bool Forward(NerqPoint3D* points, int count) const;
    bool Inverse(NerqPoint3D* points, int count) const;

private:
    struct Impl;

    bool Transform(NerqPoint3D* points, int count, bool forward) const;

    std::unique_ptr<Impl> mImpl;
    mutable std::mutex mMutex;
};
