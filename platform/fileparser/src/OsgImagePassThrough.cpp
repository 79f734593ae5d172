#include "OsgImagePassThrough.h"

#include <fileparser/KxImageOperator.h>

#include <osg/Notify>
#include <osg/observer_ptr>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <iterator>
#include <sstream>

namespace {

// What the readers do with an embedded image file on this thread.
enum ImageFileMode { kDecode, kKeep, kLeaveOut };
thread_local int tl_nImageFileMode = kDecode;

// What is left of a stream, in one read when the stream knows its length.
std::vector<unsigned char> ReadRest(std::istream& in)
{
    const std::istream::pos_type start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(start);
    if (start == std::istream::pos_type(-1) || end == std::istream::pos_type(-1) || end < start || !in) {
        in.clear();
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<unsigned char> bytes(size_t(end - start));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// Stands in front of one of the registry's image readers (PNG or JPEG) for the
// same extensions, and hands it everything but the kept reads. The decoder is
// only observed: its plugin library may be unloaded before this reader goes.
class KeepingReaderWriter : public osgDB::ReaderWriter {
public:
    explicit KeepingReaderWriter(osgDB::ReaderWriter* decoder) : m_Decoder(decoder)
    {
        for (const auto& [extension, description] : decoder->supportedExtensions())
            supportsExtension(extension, description);
    }

    const char* className() const override { return "embedded image files kept as they are"; }

    ReadResult readImage(std::istream& in, const Options* options) const override
    {
        const osg::ref_ptr<osgDB::ReaderWriter> decoder = Decoder();
        if (!decoder)
            return ReadResult::FILE_NOT_HANDLED;
        if (tl_nImageFileMode == kDecode)
            return decoder->readImage(in, options);
        if (tl_nImageFileMode == kLeaveOut)
            return ReadResult(new osg::Image);
        std::vector<unsigned char> bytes = ReadRest(in);
        KxTextureData texture;
        std::string refusal;
        if (KxImageOperator::MakeEncodedTexture(bytes, texture, &refusal))
            return ReadResult(new KxEncodedOsgImage(std::move(texture)));
        // Too large to keep is too large to decode: the texture is left out.
        if (!refusal.empty()) {
            OSG_WARN << "an embedded image is left out: " << refusal << std::endl;
            return ReadResult(ReadResult::ERROR_IN_READING_FILE);
        }
        std::istringstream again(std::string(bytes.begin(), bytes.end()));
        return decoder->readImage(again, options);
    }
    ReadResult readImage(const std::string& file, const Options* options) const override
    {
        const osg::ref_ptr<osgDB::ReaderWriter> decoder = Decoder();
        return decoder ? decoder->readImage(file, options) : ReadResult(ReadResult::FILE_NOT_HANDLED);
    }
    ReadResult readObject(std::istream& in, const Options* options) const override
    {
        return readImage(in, options);
    }
    ReadResult readObject(const std::string& file, const Options* options) const override
    {
        const osg::ref_ptr<osgDB::ReaderWriter> decoder = Decoder();
        return decoder ? decoder->readObject(file, options) : ReadResult(ReadResult::FILE_NOT_HANDLED);
    }
    WriteResult writeImage(const osg::Image& image, std::ostream& out, const Options* options) const override
    {
        const osg::ref_ptr<osgDB::ReaderWriter> decoder = Decoder();
        return decoder ? decoder->writeImage(image, out, options) : WriteResult(WriteResult::FILE_NOT_HANDLED);
    }
    WriteResult writeImage(const osg::Image& image, const std::string& file, const Options* options) const override
    {
        const osg::ref_ptr<osgDB::ReaderWriter> decoder = Decoder();
        return decoder ? decoder->writeImage(image, file, options) : WriteResult(WriteResult::FILE_NOT_HANDLED);
    }

private:
    osg::ref_ptr<osgDB::ReaderWriter> Decoder() const
    {
        osg::ref_ptr<osgDB::ReaderWriter> decoder;
        m_Decoder.lock(decoder);
        return decoder;
    }

    osg::observer_ptr<osgDB::ReaderWriter> m_Decoder;
};

} // namespace

KxEncodedOsgImage::KxEncodedOsgImage(KxTextureData texture) : m_Texture(std::move(texture))
{
    setImage(int(m_Texture.m_nWidth), int(m_Texture.m_nHeight), 1, m_Texture.m_enFormat == PF_RGBA8 ? GL_RGBA : GL_RGB,
             m_Texture.m_enFormat == PF_RGBA8 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, nullptr, NO_DELETE);
    setOrigin(TOP_LEFT);
}

void InstallOsgImagePassThrough()
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    for (const char* extension : {"png", "jpeg"}) {
        osg::ref_ptr<osgDB::ReaderWriter> decoder = registry->getReaderWriterForExtension(extension);
        if (!decoder || dynamic_cast<KeepingReaderWriter*>(decoder.get()))
            continue;
        // The registry asks its readers in order: the decoder goes behind.
        registry->addReaderWriter(new KeepingReaderWriter(decoder.get()));
        registry->removeReaderWriter(decoder.get());
        registry->addReaderWriter(decoder.get());
    }
}

KxScopedImagePassThrough::KxScopedImagePassThrough(bool keepBytes) : m_nWas(tl_nImageFileMode)
{
    tl_nImageFileMode = keepBytes ? kKeep : kLeaveOut;
}

KxScopedImagePassThrough::~KxScopedImagePassThrough()
{
    tl_nImageFileMode = m_nWas;
}
