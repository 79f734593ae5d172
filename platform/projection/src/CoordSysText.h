// The definition text of a coordinate system: read out of a profile's
// "qrl:CoordinateReferenceSystem" sub-document and made ready for PROJ.
#pragma once

#include <string>

// The trimmed text of the sub-document's "qrl:CoordinateReferenceSystem" element;
// empty when the text is not such a document.
std::string CoordSysTextFromXML(const std::string& subDocument);

// The text as PROJ should read it: a bare PROJ string ("+proj=utm +zone=50 ...")
// describes an operation unless it says "+type=crs", so that is added.
std::string CoordSysTextForProj(const std::string& text);
