// Coordinate systems from codes and profile sub-documents, projections checked
// against PROJ's published figures, refusals, and concurrent use from worker threads.
#include <projection/KxPrjCoordSys.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Latitude of UTM zone 50N (500000, 4400000), as PROJ gives it.
constexpr double kZone50Latitude = 39.749907519105;

// Well-known text for UTM zone 50N (central meridian 117, scale 0.9996, false easting 500000). It
// carries no EPSG identifier, so the tests check that FromXML accepts it and that GetEPSGCode
// still reports 32650 for it.
const char kZone50Wkt1[] =
    "PROJCS[\"WGS 84 / UTM zone 50N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
    "SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",117],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
    "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

// Converts UTF-8 test text to the program's string type, so each case can be written as a plain
// std::string.
NerqUnicodeString Text(const std::string& utf8)
{
    NerqUnicodeString text;
    text.FromStd(utf8);
    return text;
}

// Wraps content in the qrl:CoordinateReferenceSystem element that FromXML expects, for cases that
// test the content rather than the XML around it.
NerqUnicodeString SubDocument(const std::string& content)
{
    return Text("<qrl:CoordinateReferenceSystem>" + content + "</qrl:CoordinateReferenceSystem>");
}

} // namespace

// The round trip starts at the zone's false easting, so the inverse must give the central meridian
// 117 and PROJ's latitude within 1e-9. The forward call must then return to the starting metres,
// and z 12.5 must survive both directions untouched.
TEST(KxPrjCoordSys, Zone50InverseMatchesProjAndZPassesThrough)
{
    const KxPrjCoordSys utm(32650);
    ASSERT_TRUE(utm.IsValid());

    NerqPoint3D p(500000, 4400000, 12.5);
    ASSERT_TRUE(utm.Inverse(&p, 1));
    EXPECT_NEAR(p.x, 117.0, 1e-9);
    EXPECT_NEAR(p.y, kZone50Latitude, 1e-9);
    EXPECT_EQ(p.z, 12.5);

    ASSERT_TRUE(utm.Forward(&p, 1));
    EXPECT_NEAR(p.x, 500000, 1e-6);
    EXPECT_NEAR(p.y, 4400000, 1e-6);
    EXPECT_EQ(p.z, 12.5);
}

// Each accepted spelling of one system must give the same projection: a code, a URN, a PROJ
// string, WKT plain or in CDATA, and a compound system with a height part. This checks the
// parser's handling of blanks, declarations, namespaces and CDATA through the projected numbers
// themselves.
TEST(KxPrjCoordSys, EveryFormOfTheProfileTextGivesTheSameProjection)
{
    struct Case
    {
        const char* name;
        std::string subDocument;
    };
    const Case cases[] = {
        {"EPSG code", "<qrl:CoordinateReferenceSystem>EPSG:32650</qrl:CoordinateReferenceSystem>"},
        {"code among blanks", "<qrl:CoordinateReferenceSystem>\n   EPSG:32650 \t\r\n</qrl:CoordinateReferenceSystem>"},
        {"declaration and namespace",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qrl:CoordinateReferenceSystem "
         "xmlns:qrl=\"http://www.example.com/DravelinCache/vectorltile\">EPSG:32650</qrl:CoordinateReferenceSystem>"},
        {"URN", "<qrl:CoordinateReferenceSystem>urn:ogc:def:crs:EPSG::32650</qrl:CoordinateReferenceSystem>"},
        {"PROJ string", "<qrl:CoordinateReferenceSystem>+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs"
                        "</qrl:CoordinateReferenceSystem>"},
        {"PROJ string naming a system", "<qrl:CoordinateReferenceSystem>+proj=utm +zone=50 +datum=WGS84 +type=crs"
                                        "</qrl:CoordinateReferenceSystem>"},
        {"WKT with quotes", std::string("<qrl:CoordinateReferenceSystem>") + kZone50Wkt1 +
                                "</qrl:CoordinateReferenceSystem>"},
        {"WKT in CDATA", std::string("<qrl:CoordinateReferenceSystem><![CDATA[") + kZone50Wkt1 +
                             "]]></qrl:CoordinateReferenceSystem>"},
        {"with a vertical part", "<qrl:CoordinateReferenceSystem>EPSG:32650+5773</qrl:CoordinateReferenceSystem>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxPrjCoordSys system;
        ASSERT_TRUE(system.FromXML(Text(c.subDocument), 0));
        EXPECT_TRUE(system.IsProjected());
        // The geographic point on meridian 117 at kZone50Latitude must land on (500000, 4400000).
        // z -3 shows that even the case with a vertical part leaves height unchanged.
        NerqPoint3D p(117.0, kZone50Latitude, -3);
        ASSERT_TRUE(system.Forward(&p, 1));
        EXPECT_NEAR(p.x, 500000, 1e-6);
        EXPECT_NEAR(p.y, 4400000, 1e-6);
        EXPECT_EQ(p.z, -3);
    }
}

TEST(KxPrjCoordSys, AxesAreLongitudeLatitudeAndEastingNorthing)
{
    // EPSG lists latitude first for 4326 and northing first for 4547; neither order
    // may leak into the program's (lon, lat) and (x, y).
    const KxPrjCoordSys geographic(4326);
    // Forward on the geographic system must hand back the same longitude and latitude, so a swap
    // of axes would show as x 39.9.
    NerqPoint3D lonLat(116.3, 39.9, 7);
    ASSERT_TRUE(geographic.Forward(&lonLat, 1));
    EXPECT_NEAR(lonLat.x, 116.3, 1e-12);
    EXPECT_NEAR(lonLat.y, 39.9, 1e-12);

    // CGCS2000 / 3-degree Gauss-Kruger CM 114E: the central meridian lies at easting 500000.
    const KxPrjCoordSys gaussKruger(4547);
    // This point lies on the central meridian 114 at latitude 30. Easting must be 500000 and
    // northing 3320113.397845 within a millimetre; had northing come first, x would hold the
    // northing.
    NerqPoint3D p(114, 30, 0);
    ASSERT_TRUE(gaussKruger.Forward(&p, 1));
    EXPECT_NEAR(p.x, 500000, 1e-6);
    EXPECT_NEAR(p.y, 3320113.397845, 1e-3);
    ASSERT_TRUE(gaussKruger.Inverse(&p, 1));
    EXPECT_NEAR(p.x, 114, 1e-9);
    EXPECT_NEAR(p.y, 30, 1e-9);
}

// For each accepted system, IsProjected and IsGeographic must be opposite and ToWKT must be
// non-empty. GetEPSGCode must give the horizontal code, which is 32650 both for the compound
// 32650+5773 and for the unidentified WKT.
TEST(KxPrjCoordSys, DescribesItsSystem)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool projected;
        int epsg;
    };
    const Case cases[] = {
        {"Gauss-Kruger", "EPSG:4547", true, 4547},
        {"geographic", "EPSG:4326", false, 4326},
        {"geographic 3D", "EPSG:4979", false, 4979},
        {"projected with height", "EPSG:32650+5773", true, 32650},
        {"WKT without identifier", kZone50Wkt1, true, 32650},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxPrjCoordSys system;
        ASSERT_TRUE(system.FromXML(SubDocument(c.content), 0));
        EXPECT_EQ(system.IsProjected(), c.projected);
        EXPECT_EQ(system.IsGeographic(), !c.projected);
        EXPECT_EQ(system.GetEPSGCode(), c.epsg);
        EXPECT_FALSE(system.ToWKT().IsEmpty());
    }

    // A default-constructed system is neither projected nor geographic, reports -1 as its code and
    // gives an empty WKT.
    const KxPrjCoordSys none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsProjected());
    EXPECT_FALSE(none.IsGeographic());
    EXPECT_EQ(none.GetEPSGCode(), -1);
    EXPECT_TRUE(none.ToWKT().IsEmpty());
}

// Each refused text must fail twice: on a fresh object, which stays invalid, and on one already
// holding 32650. The held object must still invert (500000, 4400000) to longitude 117 afterwards,
// so a failed FromXML leaves the previous system in place.
TEST(KxPrjCoordSys, RefusesTextsThatNameNoUsableSystemAndKeepsTheOldOne)
{
    struct Case
    {
        const char* name;
        std::string subDocument;
    };
    const Case cases[] = {
        {"bare code, not XML", "EPSG:4326"},
        {"other element", "<qrl:Position>EPSG:4326</qrl:Position>"},
        {"element without prefix", "<CoordinateReferenceSystem>EPSG:4326</CoordinateReferenceSystem>"},
        {"unclosed element", "<qrl:CoordinateReferenceSystem>EPSG:4326"},
        {"empty element", "<qrl:CoordinateReferenceSystem/>"},
        {"blanks only", "<qrl:CoordinateReferenceSystem>  \n </qrl:CoordinateReferenceSystem>"},
        {"child elements only", "<qrl:CoordinateReferenceSystem><qrl:Name>EPSG:4326</qrl:Name>"
                                "</qrl:CoordinateReferenceSystem>"},
        {"words", "<qrl:CoordinateReferenceSystem>somewhere in China</qrl:CoordinateReferenceSystem>"},
        {"unknown code", "<qrl:CoordinateReferenceSystem>EPSG:999999</qrl:CoordinateReferenceSystem>"},
        {"Earth-centred system", "<qrl:CoordinateReferenceSystem>EPSG:4978</qrl:CoordinateReferenceSystem>"},
        {"an operation, not a system", "<qrl:CoordinateReferenceSystem>+proj=pipeline +step +proj=unitconvert "
                                       "+xy_in=deg +xy_out=rad</qrl:CoordinateReferenceSystem>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxPrjCoordSys fresh;
        EXPECT_FALSE(fresh.FromXML(Text(c.subDocument), 0));
        EXPECT_FALSE(fresh.IsValid());

        KxPrjCoordSys held(32650);
        EXPECT_FALSE(held.FromXML(Text(c.subDocument), 0));
        NerqPoint3D p(500000, 4400000, 0);
        EXPECT_TRUE(held.Inverse(&p, 1));
        EXPECT_NEAR(p.x, 117.0, 1e-9);
    }

    // The constructor and FromEPSG must both refuse 0, a negative code, the Earth-centred 4978 and
    // the unknown 999999. After such a refusal, an object already holding 4326 still reports 4326.
    for (int code : {0, -1, 4978, 999999})
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(KxPrjCoordSys(code).IsValid());
        KxPrjCoordSys held(4326);
        EXPECT_FALSE(held.FromEPSG(code));
        EXPECT_EQ(held.GetEPSGCode(), 4326);
    }
}

TEST(KxPrjCoordSys, PointsThatCannotBeConvertedBecomeNaNAndTheOthersStillConvert)
{
    // With no system set, Inverse reports failure and sets x and y to NaN but keeps z.
    NerqPoint3D lone(500000, 4400000, 5);
    EXPECT_FALSE(KxPrjCoordSys().Inverse(&lone, 1));
    EXPECT_TRUE(std::isnan(lone.x));
    EXPECT_TRUE(std::isnan(lone.y));
    EXPECT_EQ(lone.z, 5);

    const KxPrjCoordSys utm(32650);
    // Latitude 95 is out of range, so the middle point fails and the whole call returns false.
    // That point's x and y become NaN with z kept, while the points before and after it still
    // convert.
    NerqPoint3D points[] = {{117, 0, 1}, {117, 95, 2}, {117, kZone50Latitude, 3}};
    EXPECT_FALSE(utm.Forward(points, 3));
    EXPECT_NEAR(points[0].x, 500000, 1e-6);
    EXPECT_NEAR(points[0].y, 0, 1e-6);
    EXPECT_TRUE(std::isnan(points[1].x));
    EXPECT_TRUE(std::isnan(points[1].y));
    EXPECT_EQ(points[1].z, 2);
    EXPECT_NEAR(points[2].y, 4400000, 1e-6);

    // A null array with a count of 0 counts as success.
    EXPECT_TRUE(utm.Forward(nullptr, 0));
}

// Every copy, whether made by Clone, copy construction or assignment, must keep working after the
// original is destroyed. Assigning a default-constructed object must leave the target invalid
// rather than still holding 4326.
TEST(KxPrjCoordSys, CopiesAndClonesStandOnTheirOwn)
{
    auto original = std::make_unique<KxPrjCoordSys>(32650);
    std::unique_ptr<KxPrjCoordSys> clone = original->Clone();
    KxPrjCoordSys copy(*original);
    KxPrjCoordSys assigned(4326);
    assigned = *original;
    KxPrjCoordSys emptied(4326);
    emptied = KxPrjCoordSys();
    original.reset();

    EXPECT_FALSE(emptied.IsValid());
    for (const KxPrjCoordSys* system : {clone.get(), &copy, &assigned})
    {
        NerqPoint3D p(500000, 4400000, 0);
        ASSERT_TRUE(system->Inverse(&p, 1));
        EXPECT_NEAR(p.x, 117.0, 1e-9);
        EXPECT_EQ(system->GetEPSGCode(), 32650);
    }
}

namespace {

constexpr int kThreads = 6;

// Runs round trips on several threads, each on the system that pick() hands it,
// and counts the results that differ from a single-threaded run.
template <typename Pick>
int CountConcurrentMismatches(const KxPrjCoordSys& reference, Pick pick)
{
    // Points step 500 m east and 300 m north from (400000, 4300000), so the 400th lies at (599500,
    // 4419700). z is the index, which the inverse must keep.
    constexpr int kPoints = 400;
    std::vector<NerqPoint3D> projected(kPoints);
    std::vector<NerqPoint3D> expected(kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        projected[i] = NerqPoint3D(400000 + 500.0 * i, 4300000 + 300.0 * i, i);
        expected[i] = projected[i];
    }
    // Expected values come from one whole-array call on the calling thread before any worker
    // starts. Workers compare their single-point results to these exactly, so even a last-bit
    // difference counts.
    reference.Inverse(expected.data(), kPoints);

    // The counter is atomic because every worker may increment it at the same time.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // pick runs on the worker thread, so a picker that clones does so concurrently with
            // the other workers.
            const KxPrjCoordSys& system = pick(t);
            for (int i = 0; i < kPoints; ++i)
            {
                NerqPoint3D p = projected[i];
                const bool inverted = system.Inverse(&p, 1);
                // One point can count twice. It counts once for a failed or differing inverse, and
                // once more when Forward from that result fails or misses the input by more than
                // 1e-6 m.
                if (!inverted || p.x != expected[i].x || p.y != expected[i].y || p.z != expected[i].z)
                    ++mismatches;
                if (!system.Forward(&p, 1) || std::fabs(p.x - projected[i].x) > 1e-6 ||
                    std::fabs(p.y - projected[i].y) > 1e-6)
                    ++mismatches;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    return mismatches;
}

} // namespace

TEST(KxPrjCoordSys, ClonesProjectOnSeveralThreadsAtOnce)
{
    // Each worker clones the shared system on its own thread, as the converters' workers may.
    const KxPrjCoordSys shared(32650);
    // There is one slot per thread, sized before any thread starts. Each worker writes only its
    // own element, and the vector never reallocates while the workers run.
    std::vector<std::unique_ptr<KxPrjCoordSys>> clones(kThreads);
    EXPECT_EQ(CountConcurrentMismatches(shared,
                                        [&](int t) -> const KxPrjCoordSys& {
                                            clones[t] = shared.Clone();
                                            return *clones[t];
                                        }),
              0);
}

TEST(KxPrjCoordSys, OneSharedObjectBearsConcurrentCalls)
{
    // Every worker calls Inverse and Forward on the same const object. The test passes only if
    // those concurrent calls match the single-threaded results.
    const KxPrjCoordSys shared(32650);
    EXPECT_EQ(CountConcurrentMismatches(shared, [&](int) -> const KxPrjCoordSys& { return shared; }), 0);
}
