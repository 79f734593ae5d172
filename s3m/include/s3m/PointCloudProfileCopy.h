// Carries an XML point-cloud cache profile over into the JSON profile writer,
// so that an S3MB point cloud keeps what its XML profile says.
#pragma once

class KxMarkup;
class KxS3MBSCP;

// xml holds the profile with its root element as the current element; every
// element that is missing is skipped.
void CopyPointCloudProfileToS3MBSCP(KxMarkup& xml, KxS3MBSCP* scp);
