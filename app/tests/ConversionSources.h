// Sources for each conversion into S3MB that the data-conversion dialog offers, generated
// the way users bring them: an OSGB tile set with a projected profile, a 3D Tiles tileset with
// nested tile-folder tilesets (written by the 3D Tiles export), an older tileset of glTF 1.0
// tiles, and an Altizure OBJ tile set.
#pragma once

#include "ViewerTestSupport.h"

#include <QString>

class DataTo3DTiles;
class Velmor_Qt;

#include <functional>
#include <string>
#include <vector>

namespace viewertest {

struct ConversionSource
{
    const char* road;        // the item of the dialog's "转S3M" page
    QString source;          // the file the user picks
    QString insertPoint[3];  // longitude, latitude, height texts; empty where none is asked
    QString profileName;     // the name of the profile the conversion writes
};

// Writes the four sources into folder, placed around the given longitude and latitude.
// False with a message when one cannot be written.
bool WriteConversionSources(const std::string& folder, double lon, double lat, std::vector<ConversionSource>& sources,
                            std::string& error);

// Opens the window's data-conversion dialog from the tool strip's slot, fills its "转S3M" page
// for the source and output folder as a user would, lets `choose` set further widgets, and
// presses the export button; the message boxes go to the catcher. Returns the dialog.
DataTo3DTiles* ConvertFromDialog(Velmor_Qt& window, const ConversionSource& source, const QString& output,
                                 ModalCatcher& catcher, const std::function<void(DataTo3DTiles&)>& choose = {});

} // namespace viewertest
