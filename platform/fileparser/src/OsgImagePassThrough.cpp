#include "OsgImagePassThrough.h"

#include "ImageFileHeaders.h"
#include "ImageMemoryBudget.h"
#include "OsgImageConversion.h"
#include "OsgPropertyStandIn.h"
#include "OsgbCompressors.h"
#include "OsgbReadChecks.h"

#include <fileparser/KxImageOperator.h>

#include <osg/Notify>
#include <osgDB/DataTypes>
#include <osgDB/FileNameUtils>
#include <osgDB/InputStream>
#include <osgDB/ObjectWrapper>
#include <osgDB/Registry>
#include <osgDB/Serializer>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <sstream>

namespace {

// What the readers do with an embedded image file on this thread.
enum ImageFileMode { kDecode, kKeep, kLeaveOut };
thread_local int tl_nImageFileMode = kDecode;
// What the image files named by the file being read on this thread took.
thread_local std::uint64_t tl_nImageFileBytes = 0;
// The image files a tile names are kept with it, as those it holds are: they
// take together no more than the largest tile, which bounds what a worker
// holds (docs/osgb-reading.md).
constexpr std::uint64_t kMostImageFileBytes = kOsgbLargestTileBytes;

// An embedded image file is read this much at a time, so that a size field
// larger than what the file holds costs no more memory than the file.
constexpr size_t kReadStep = size_t(4) << 20;

// The next `size` bytes of the stream; false when it holds fewer.
bool ReadBytes(std::istream& in, unsigned size, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    while (bytes.size() < size) {
        const size_t done = bytes.size(), step = std::min(kReadStep, size - done);
        bytes.resize(done + step);
        if (!in.read(reinterpret_cast<char*>(bytes.data() + done), std::streamsize(step)))
            return false;
    }
    return true;
}

// The memory one decode takes at its peak: the file (three times while a
// plugin reads it from a stream of its own), and two copies of the pixels at
// a time, the decoder's and the texture's (three or four bytes a pixel), then
// the texture's and the PNG file it is encoded to (at worst as large as the
// pixels).
std::uint64_t DecodeBytes(const KxImageFileHeader& header, std::uint64_t fileBytes)
{
    constexpr std::uint64_t kFileCopies = 3;
    const std::uint64_t decoded = header.decodedBytesPerPixel;
    const std::uint64_t texture = std::min<std::uint64_t>(decoded, 4);
    const std::uint64_t perPixel = decoded + texture + texture;
    return kFileCopies * fileBytes + std::uint64_t(header.width) * header.height * perPixel;
}

// The pixels of a file that cannot pass as it is: PNG and JPEG by our image
// code (the scene-graph library's PNG reader leaks what it allocated on a
// damaged file), any other kind by the reader for its extension.
bool DecodePixels(KxImageFileKind kind, const std::string& extension, const std::vector<unsigned char>& bytes,
                  const osgDB::Options* options, KxTextureData& pixels)
{
    if (kind == KxImageFileKind::Png || kind == KxImageFileKind::Jpeg)
        return KxImageOperator::DecodeImageFile(bytes.data(), bytes.size(), pixels);
    osgDB::ReaderWriter* decoder = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    if (!decoder)
        return false;
    std::istringstream file(std::string(bytes.begin(), bytes.end()));
    osgDB::ReaderWriter::ReadResult result = decoder->readImage(file, options);
    return result.validImage() && OsgImageToTextureData(*result.getImage(), pixels);
}

// True when the file is a PNG or JPEG file that can pass unchanged, or a
// file whose pixels were decoded and encoded again; `why` says why not.
bool KeepOrEncode(std::vector<unsigned char>& bytes, const std::string& extension, const osgDB::Options* options,
                  KxTextureData& texture, std::string& why)
{
    const KxImageFileKind signature = KxImageFileKindOfSignature(bytes.data(), bytes.size());
    const KxImageFileKind kind =
        signature != KxImageFileKind::Unknown ? signature : KxImageFileKindOfExtension(extension);
    KxImageFileHeader header;
    if (kind == KxImageFileKind::Unknown) {
        why = "it is of no kind whose size can be read before it is decoded";
        return false;
    }
    if (!KxReadImageFileHeader(kind, bytes.data(), bytes.size(), header)) {
        why = "its size cannot be read from its header";
        return false;
    }
    why = KxImageFileHeaderRefusal(header, bytes.size());
    if (!why.empty())
        return false;
    if (header.passesUnchanged && KxImageOperator::MakeEncodedTexture(std::move(bytes), texture))
        return true;
    KxImageMemoryBudget& budget = KxImageMemoryBudget::Conversions();
    const KxImageMemoryBudget::Share share(budget, DecodeBytes(header, bytes.size()));
    if (!share) {
        why = "its pixels alone need more than the " + std::to_string(budget.Bytes() >> 20) +
              " MB a conversion gives decoded images";
        return false;
    }
    KxTextureData pixels;
    const bool decoded = DecodePixels(kind, extension, bytes, options, pixels);
    bytes = std::vector<unsigned char>();
    if (!decoded) {
        why = "it does not decode";
        return false;
    }
    // Kept as PNG, which loses nothing: a cache stores it as it is, and a road
    // that wants JPEG for opaque pixels may still make one from it.
    std::vector<unsigned char> encoded = KxImageOperator::EncodePng(pixels, KxImageOperator::kFastPngLevel);
    pixels = KxTextureData();
    if (!KxImageOperator::MakeEncodedTexture(std::move(encoded), texture)) {
        why = "it cannot be encoded again";
        return false;
    }
    return true;
}

// An embedded image file as the thread asks for it (see KxKeepImageFile);
// with images left out, an empty image.
osg::ref_ptr<osg::Image> ReadImageFile(osgDB::InputStream& is, std::istream& in, const std::string& name)
{
    const unsigned size = is.readSize();
    if (is.getException() || size == 0 || !KxOsgbFits(is, size, 1, "an embedded image file is cut short"))
        return nullptr;
    if (tl_nImageFileMode == kLeaveOut) {
        in.ignore(std::streamsize(size));
        if (in.gcount() != std::streamsize(size))
            is.throwException("an embedded image file is cut short");
        return new osg::Image;
    }
    std::vector<unsigned char> bytes;
    if (!ReadBytes(in, size, bytes)) {
        is.throwException("an embedded image file is cut short");
        return nullptr;
    }
    return KxKeepImageFile(std::move(bytes), osgDB::getFileExtension(name),
                           "the embedded image " + (name.empty() ? std::string("without a name") : name),
                           is.getOptions());
}

// True when the rows an image's sides, row length and packing claim lie within
// the `size` bytes its record held: the library takes the sides as they are.
bool PixelsFit(const osg::Image& image, std::uint64_t size)
{
    const std::uint64_t bits = osg::Image::computePixelSizeInBits(image.getPixelFormat(), image.getDataType());
    // A row is read as wide as the image, and stepped over as long as the row
    // length says: both must lie within the pixels.
    const int rowPixels = std::max(image.getRowLength(), image.s());
    // No width or height: nothing reads the pixels. Every image has a depth of
    // at least one layer, whatever it says.
    if (image.s() <= 0 || image.t() <= 0)
        return true;
    const int depth = std::max(image.r(), 1);
    // Pixels of a format the library does not know have no size to check.
    if (bits == 0)
        return false;
    const std::uint64_t packing = std::max(1u, image.getPacking());
    const std::uint64_t rowStep = ((std::uint64_t(rowPixels) * bits + 7) / 8 + packing - 1) / packing * packing;
    const std::uint64_t rows = std::uint64_t(image.t()) * std::uint64_t(depth);
    if (rowStep > size || rows > size / rowStep)
        return false;
    // Compressed images are read in blocks of four by four pixels.
    if (image.isCompressed()) {
        const std::uint64_t blockBytes = std::max(8u, osg::Image::computeBlockSize(image.getPixelFormat(), 0));
        const std::uint64_t blocks = (std::uint64_t(rowPixels) + 3) / 4 * ((std::uint64_t(image.t()) + 3) / 4);
        if (blocks * std::uint64_t(depth) > size / blockBytes)
            return false;
    }
    // Small enough now for the library's own count.
    return osg::Image::computeImageSizeInBytes(rowPixels, image.t(), depth, image.getPixelFormat(),
                                               image.getDataType(), int(packing)) <= size;
}

// Stands in for the "Image" property of a texture class. On threads that keep
// or leave out image files, an image stored as an embedded file is read here:
// the record is read as osgDB::InputStream::readImage reads it, but the file's
// bytes go once, straight into the texture. Every other record (raw pixels,
// external files, text files) is read again from its start by the class's own
// property, as on every other thread.
class ImageFileProperty : public OsgPropertyStandIn {
public:
    explicit ImageFileProperty(osgDB::BaseSerializer* original) : OsgPropertyStandIn(original) {}

    bool read(osgDB::InputStream& is, osg::Object& object) override
    {
        osgDB::InputIterator* input = KxOsgStreamMembers::Input(is);
        std::istream* in = input ? input->getStream() : nullptr;
        if (tl_nImageFileMode == kDecode || !in || !is.isBinary())
            return m_Original->read(is, object);
        const std::istream::pos_type start = in->tellg();
        if (start == std::istream::pos_type(-1))
            return m_Original->read(is, object);

        bool hasImage = false;
        is >> hasImage;
        if (!hasImage)
            return true;
        std::string className = "osg::Image";
        if (is.getFileVersion() > 94)
            is >> is.PROPERTY("ClassName") >> className;
        unsigned int id = 0;
        is >> is.PROPERTY("UniqueID") >> id;
        if (is.getException())
            return true;
        osgDB::InputStream::IdentifierMap& known = KxOsgStreamMembers::Identifiers(is);
        if (const auto found = known.find(id); found != known.end()) {
            SetImage(object, dynamic_cast<osg::Image*>(found->second.get()));
            return true;
        }
        std::string name;
        int writeHint = 0, decision = osgDB::IMAGE_EXTERNAL;
        is >> is.PROPERTY("FileName");
        is.readWrappedString(name);
        is >> is.PROPERTY("WriteHint") >> writeHint >> decision;
        if (is.getException())
            return true;
        if (decision != osgDB::IMAGE_INLINE_FILE) {
            unsigned size = 0;
            if (!SizesFit(is, *in, decision, size))
                return true;
            in->clear();
            if (!in->seekg(start)) {
                is.throwException("an image record cannot be read again");
                return false;
            }
            const bool read = m_Original->read(is, object);
            const osg::Image* pixels = nullptr;
            if (decision == osgDB::IMAGE_INLINE_DATA && m_Original->get(object, &pixels) && pixels &&
                !PixelsFit(*pixels, size))
                KxOsgbRefuse(is, "an image's sides claim more pixels than it holds");
            return read;
        }

        osg::ref_ptr<osg::Image> image = ReadImageFile(is, *in, name);
        if (is.getException())
            return true;
        // The record holds only the fields every object has; the file holds
        // the rest. With no image they are read into an empty one, which the
        // id table keeps, as the library does: a later texture naming the id
        // must find an image there.
        const bool none = !image;
        if (none)
            image = new osg::Image;
        is.readObjectFieldsOfType<osg::Image>("osg::Object", id, image.get());
        image->setFileName(name);
        // A hint the library does not know is no hint.
        const bool knownHint = writeHint >= osg::Image::NO_PREFERENCE && writeHint <= osg::Image::EXTERNAL_FILE;
        image->setWriteHint(knownHint ? osg::Image::WriteHint(writeHint) : osg::Image::NO_PREFERENCE);
        SetImage(object, none ? nullptr : image.get());
        return true;
    }

private:
    // The sizes of raw pixels, which the library reads itself, checked before
    // it allocates them: the pixels and their mipmap offsets.
    static bool SizesFit(osgDB::InputStream& is, std::istream& in, int decision, unsigned& size)
    {
        if (decision != osgDB::IMAGE_INLINE_DATA)
            return true;
        const std::istream::pos_type here = in.tellg();
        // Origin, the three sides, internal format, pixel format, data type,
        // packing and allocation mode come first. The library keeps the origin
        // in an enum, where an unknown value is undefined.
        int origin = 0;
        is >> origin;
        if (origin != osg::Image::BOTTOM_LEFT && origin != osg::Image::TOP_LEFT) {
            KxOsgbRefuse(is, "an image's origin is neither of the two");
            return false;
        }
        constexpr std::streamoff kPixelHeader = 8 * 4;
        in.seekg(kPixelHeader, std::ios::cur);
        size = is.readSize();
        if (is.getException() || !KxOsgbFits(is, size, 1, "an image's pixels are more than the file holds"))
            return false;
        in.seekg(std::streamoff(size), std::ios::cur);
        const unsigned levels = is.readSize();
        if (is.getException() || !KxOsgbFits(is, levels, 4, "an image has more mipmap levels than the file holds"))
            return false;
        in.clear();
        return bool(in.seekg(here));
    }

    void SetImage(osg::Object& object, osg::Image* image) { m_Original->set(object, &image); }
};

// The texture classes whose image is one "Image" property.
const char* const kTextureClasses[] = {"osg::Texture1D", "osg::Texture2D", "osg::Texture3D", "osg::TextureRectangle"};

} // namespace

KxEncodedOsgImage::KxEncodedOsgImage(KxTextureData texture) : m_Texture(std::move(texture))
{
    setImage(int(m_Texture.m_nWidth), int(m_Texture.m_nHeight), 1, m_Texture.m_enFormat == PF_RGBA8 ? GL_RGBA : GL_RGB,
             m_Texture.m_enFormat == PF_RGBA8 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, nullptr, NO_DELETE);
    setOrigin(TOP_LEFT);
}

void InstallOsgImagePassThrough()
{
    osgDB::ObjectWrapperManager* wrappers = osgDB::Registry::instance()->getObjectWrapperManager();
    for (const char* className : kTextureClasses) {
        osgDB::ObjectWrapper* wrapper = wrappers->findWrapper(className);
        if (!wrapper)
            continue;
        osgDB::ObjectWrapper::SerializerList& properties = wrapper->getSerializerList();
        const osgDB::ObjectWrapper::TypeList& types = wrapper->getTypeList();
        for (size_t i = 0; i < properties.size() && i < types.size(); ++i)
            if (types[i] == osgDB::BaseSerializer::RW_IMAGE && properties[i]->getName() == "Image" &&
                !dynamic_cast<ImageFileProperty*>(properties[i].get()))
                properties[i] = new ImageFileProperty(properties[i].get());
    }
}

osg::ref_ptr<osg::Image> KxKeepImageFile(std::vector<unsigned char>&& bytes, const std::string& extension,
                                         const std::string& label, const osgDB::Options* options)
{
    KxTextureData texture;
    std::string why;
    if (KeepOrEncode(bytes, extension, options, texture, why))
        return new KxEncodedOsgImage(std::move(texture));
    // The read goes on without the image, and says so.
    OSG_WARN << label << " is left out: " << why << std::endl;
    KxOsgbNoteImageLeftOut(label, why);
    return nullptr;
}

bool KxImageFilesLeftUnread()
{
    return tl_nImageFileMode == kLeaveOut;
}

bool KxTakeImageFileBytes(std::uint64_t bytes)
{
    if (bytes > kMostImageFileBytes - tl_nImageFileBytes)
        return false;
    tl_nImageFileBytes += bytes;
    return true;
}

KxScopedImagePassThrough::KxScopedImagePassThrough(bool keepBytes)
    : m_nWas(tl_nImageFileMode), m_nBytesWere(tl_nImageFileBytes)
{
    tl_nImageFileMode = keepBytes ? kKeep : kLeaveOut;
    tl_nImageFileBytes = 0;
}

KxScopedImagePassThrough::~KxScopedImagePassThrough()
{
    tl_nImageFileMode = m_nWas;
    tl_nImageFileBytes = m_nBytesWere;
}
