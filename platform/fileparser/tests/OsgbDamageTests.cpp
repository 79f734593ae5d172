// Damaged .osgb tiles: each is refused with its reason, on the road that keeps
// image files and on the one that leaves them out, without the scene-graph
// library taking the memory or time the damage claims.
#include "TestSupport.h"

#include <fileparser/KxOsgSceneReader.h>
#include <testdata/DamagedOsgb.h>

#include <osgDB/Registry>

namespace {

using testdata::OsgbDamage;

TEST(OsgbDamage, EachDamagedTileIsRefusedWithItsReason)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    for (const OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string path = folder.path + "/damaged.osgb";
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb(path, damage, error)) << error;
        const std::string expected = "cannot read " + path + ": " + testdata::OsgbDamageReason(damage);
        for (bool withImages : {true, false}) {
            std::string readError;
            EXPECT_FALSE(KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), readError, withImages));
            EXPECT_EQ(readError, expected) << (withImages ? "with images" : "geometry only");
        }
        // The model parser says the same.
        std::string parseError;
        EXPECT_FALSE(ReadModel(path, 0, &parseError));
        EXPECT_NE(parseError.find(testdata::OsgbDamageReason(damage)), std::string::npos) << parseError;
    }
}

} // namespace
