// The metadata file of an Altizure OBJ tile set, and the converter's life.
#include <s3m/ObjToS3MB.h>

#include <common/IntegerLog2.h>
#include <stream/KxFile.h>
#include <toolkit/KxLogFile.h>

#include <rapidjson/document.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// The EPSG code of a UTM zone and latitude band, or -1 for an unknown band.
int UtmEpsgCode(const std::string& band, int zone)
{
    // A band is exactly one letter; an empty or longer string gives -1.
    if (band.size() != 1)
        return -1;
    // Lower-case letters are accepted. The cast through unsigned char keeps a negative char value
    // away from std::toupper.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(band[0])));
    // Bands N to X give 326xx, so band "S" in zone 50 gives 32650. Bands C to M give 327xx, so "K"
    // in zone 23 gives 32723. Any other letter, such as A, B, Y or Z, falls through to -1.
    if (std::string("NPQRSTUVWX").find(letter) != std::string::npos)
        return 32600 + zone;
    if (std::string("MLKJHGFEDC").find(letter) != std::string::npos)
        return 32700 + zone;
    return -1;
}

// Checks that the rows match the identity matrix within 1e-12, with the fourth column of the first
// three rows skipped because that column is the translation. Only the first four columns of a row
// are checked, and a short row is checked only as far as it goes. Every row must already be an
// array, which the caller checks first.
bool IsTranslationOnly(const rapidjson::Value& rows)
{
    for (rapidjson::SizeType r = 0; r < rows.Size(); ++r)
        for (rapidjson::SizeType c = 0; c < rows[r].Size() && c < 4; ++c) {
            if (r < 3 && c == 3)
                continue;
            const double expected = r == c ? 1.0 : 0.0;
            if (!rows[r][c].IsNumber() || std::fabs(rows[r][c].GetDouble() - expected) > 1e-12)
                return false;
        }
    return true;
}

} // namespace

// Frees the whole tile tree that the last Convert built.
ObjToS3MB::~ObjToS3MB()
{
    FreeTileTree(mRoot);
    mRoot = nullptr;
}

// mMetadataRead is cleared first, so a refusal leaves Convert with nothing to convert. Parsed
// values go into locals and reach the members only once every check has passed, so a failed read
// leaves the earlier zone, origin and tile count in place.
bool ObjToS3MB::ReadMetadata()
{
    mMetadataRead = false;
    const std::string path = mMetadataPath.ToStd();
    // Records the problem under the file's path and returns false, so each check is a single
    // return.
    const auto refuse = [&](const std::string& why) {
        mResult.AddProblem(path + ": " + why);
        return false;
    };
    if (KxFile::IsNoRegularFile(mMetadataPath))
        return refuse("the metadata file is no regular file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return refuse("the metadata file cannot be read");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
        return refuse("the metadata file is not valid JSON");
    if (!document.IsObject())
        return refuse("the metadata file holds no JSON object");

    // -1 means no projection. An unrecognised band letter also leaves -1, the same as having no
    // "utm_zone".
    std::int32_t epsg = -1;
    const auto zone = document.FindMember("utm_zone");
    // A missing "utm_zone" and a null one are both read as no zone.
    if (zone != document.MemberEnd() && !zone->value.IsNull()) {
        const rapidjson::Value& z = zone->value;
        if (!z.IsObject() || !z.HasMember("latitude_zone") || !z["latitude_zone"].IsString() ||
            !z.HasMember("longitude_zone") || !z["longitude_zone"].IsInt())
            return refuse("\"utm_zone\" needs a \"latitude_zone\" letter and a \"longitude_zone\" number");
        const int number = z["longitude_zone"].GetInt();
        if (number < 1 || number > 60)
            return refuse("UTM zone " + std::to_string(number) + " does not exist (1 to 60)");
        epsg = UtmEpsgCode(z["latitude_zone"].GetString(), number);
    }

    // The origin starts from the current one, so a missing, null or empty "model_transform" keeps
    // it.
    NerqPoint3D origin = mOrigin;
    const auto transform = document.FindMember("model_transform");
    if (transform != document.MemberEnd() && !transform->value.IsNull()) {
        const rapidjson::Value& rows = transform->value;
        if (!rows.IsArray())
            return refuse("\"model_transform\" is not an array of rows");
        if (!rows.Empty()) {
            if (rows.Size() < 3)
                return refuse("\"model_transform\" has fewer than three rows");
            // The origin is column 3 of the first three rows. For example, rows [1,0,0,500],
            // [0,1,0,-20] and [0,0,1,3] give the origin (500, -20, 3).
            double* targets[3] = {&origin.x, &origin.y, &origin.z};
            for (rapidjson::SizeType r = 0; r < 3; ++r) {
                if (!rows[r].IsArray() || rows[r].Size() < 4 || !rows[r][3].IsNumber())
                    return refuse("row " + std::to_string(r) + " of \"model_transform\" holds fewer than four numbers");
                *targets[r] = rows[r][3].GetDouble();
            }
            // Every row must be an array before IsTranslationOnly indexes into it.
            for (const rapidjson::Value& row : rows.GetArray())
                if (!row.IsArray())
                    return refuse("\"model_transform\" is not an array of rows");
            // A rotation or scale is only logged, never refused, and only the translation is used.
            if (!IsTranslationOnly(rows))
                KxLogFile::GetInstance().RecordLog(
                    300, 0, NerqUnicodeString((path + ": the model transform turns or scales; only its translation is used").c_str()),
                    u"ObjToS3MB", __LINE__);
        }
    }

    // Only the first element of "tile" is read, as the number of tiles per side.
    const auto tile = document.FindMember("tile");
    if (tile == document.MemberEnd() || !tile->value.IsArray() || tile->value.Empty())
        return refuse("\"tile\" gives no number of tiles");
    const rapidjson::Value& count = tile->value[0];
    if (!count.IsUint())
        return refuse("the number of tiles is not a whole number");
    const std::uint32_t perSide = count.GetUint();
    if (perSide == 0)
        return refuse("the tile set has no tile");
    // A power of two has one bit set: 8 & 7 is 0 and passes, while 6 & 5 is 4 and fails. Zero is
    // caught above because 0 & (0 - 1) is also 0.
    if ((perSide & (perSide - 1)) != 0)
        return refuse("the number of tiles per side, " + std::to_string(perSide) + ", is not a power of two");
    if (perSide > kMaxTilesPerSide)
        return refuse("the number of tiles per side, " + std::to_string(perSide) + ", is more than " +
                      std::to_string(kMaxTilesPerSide));

    mEpsgCode = epsg;
    mOrigin = origin;
    mTilesPerSide = perSide;
    // The depth of the quadtree below the root: 8 tiles per side give 3 levels, and 1 tile gives
    // 0.
    mLevels = static_cast<std::uint32_t>(IntegerLog2(perSide));
    mMetadataRead = true;
    return true;
}

ConversionResult ObjToS3MB::Run()
{
    // Tiles that could not be read are counted; the profile still describes
    // the ones that were written.
    if (ReadMetadata()) {
        Convert();
        // After a Cancel a profile would name tiles that were never written.
        if (!mResult.cancelled)
            WriteProfile();
    }
    // Finish runs on the copy that is returned; mResult is left as it was.
    ConversionResult result = mResult;
    result.Finish();
    return result;
}
