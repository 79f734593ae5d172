// Carries the settings of an OSGB tile set's XML cache profile over into the
// JSON profile writer of its S3MB conversion.
#pragma once

#include <base/NerqPoint.h>

#include <memory>
#include <string>

class KxMarkup;
class KxPrjCoordSys;
class KxS3MBSCP;

// Copies the profile's keys (file type, render mode, split types, intensity,
// height and category ranges, process type, NEU, attached files) as "s3m:"
// extensions, hands back its coordinate system (null when it names none) and
// its insert position, turned into longitude and latitude when the system is
// projected and the position is not geographic already, and sets that
// position on the writer. Each element is looked up among all children of
// the root, whatever their order. False, with the reason in `why`, when the
// profile names a system the projection layer does not know or a position
// outside that system's domain: converting the tiles would give no usable
// coordinates.
bool CopyOSGBProfileToS3MBSCP(KxMarkup& markup, KxS3MBSCP& writer, std::unique_ptr<KxPrjCoordSys>& coordSys,
                              NerqPoint3D& position, std::string& why);
