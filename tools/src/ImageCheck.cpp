// PNG and JPEG files decoded through OpenSceneGraph's plugins.
#include <testdata/ImageCheck.h>

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <sstream>

namespace testdata {

// The format is chosen from the leading bytes only, then the plugin registered for that format
// decodes the whole buffer. The function returns true only when a non-empty image with pixel data
// comes back; on false, error holds the reason.
bool DecodesAsImage(const std::string& bytes, std::string& error)
{
    // A buffer shorter than a signature compares its shorter prefix against the longer literal, so
    // it fails to match instead of throwing.
    const bool png = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    const bool jpeg = bytes.compare(0, 3, "\xff\xd8\xff") == 0;
    if (!png && !jpeg) {
        error = "neither a PNG nor a JPEG image";
        return false;
    }
    const char* kind = png ? "png" : "jpeg";
    // A null result means no plugin is available for the format.
    osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension(kind);
    if (reader == nullptr) {
        error = std::string("no ") + kind + " decoder to read it with";
        return false;
    }
    std::istringstream stream(bytes);
    osgDB::ReaderWriter::ReadResult result = reader->readImage(stream);
    const osg::Image* image = result.getImage();
    // A successful read is not enough: an image of zero width or height, or one with no pixel
    // data, also fails.
    if (!result.success() || image == nullptr || image->s() <= 0 || image->t() <= 0 || image->data() == nullptr) {
        error = std::string("a ") + (png ? "PNG" : "JPEG") + " image that does not decode";
        return false;
    }
    return true;
}

} // namespace testdata
