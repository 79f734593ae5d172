// The cache profile of a converted Altizure OBJ tile set.
#include <s3m/ObjToS3MB.h>
#include <s3m/ProfileBounds.h>

#include <cache/KxS3MBSCP.h>
#include <common/LocalBoxBounds.h>
#include <projection/KxPrjCoordSys.h>
#include <stream/KxFile.h>

bool ObjToS3MB::WriteProfile()
{
    if (!mRoot) {
        mResult.AddProblem(mMetadataPath.ToStd() + ": no tiles were converted, no profile written");
        return false;
    }
    NerqPoint3D position = mOrigin;
    if (mEpsgCode != -1 && !IsGeographicPosition(position)) {
        KxPrjCoordSys coordSys(mEpsgCode);
        if (!coordSys.Inverse(&position, 1)) {
            mResult.AddProblem("the origin lies outside EPSG:" + std::to_string(mEpsgCode));
            return false;
        }
    }
    KxS3MBSCP profile;
    profile.SetAsset(u"Dravelin");
    profile.SetPosition(position);
    // With a zone the tiles were written in the east-north-up frame of the
    // origin; without one they stand in that frame of a geographic origin, or
    // as offsets from a projected one.
    const KxBoundingBox& box = mRoot->box;
    if (!box.IsEmpty())
        profile.SetGeoBounds(ProfileGeoBounds(box, position));
    profile.SetTiles(std::vector<NerqUnicodeString>{KxFile::ChangeExt(mRoot->name, u".s3mb")},
                     std::vector<KxBoundingBox>{box});
    const NerqUnicodeString path =
        KxFile::GetAbsolutePath(mOutputPath, KxFile::GetTitle(mMetadataPath) + u".scp");
    if (!profile.SaveToFile(path)) {
        mResult.AddProblem(path.ToStd() + ": the profile cannot be written");
        return false;
    }
    ++mResult.filesWritten;
    mResult.profilePath = path.ToStd();
    return true;
}
