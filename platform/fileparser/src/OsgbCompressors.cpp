#include "OsgbCompressors.h"

#include "OsgbReadChecks.h"

#include <osgDB/ObjectWrapper>
#include <osgDB/Registry>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <istream>
#include <string>

const char* const kOsgbInflatesPastBound = "the compressed file inflates past any tile's size";

namespace {

// The bytes from here to the end of `in`; the bound when it cannot tell.
std::uint64_t BytesToEnd(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1) || !in.seekg(0, std::ios::end))
        return kOsgbLargestTileBytes;
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    return end == std::istream::pos_type(-1) ? kOsgbLargestTileBytes : std::uint64_t(end - here);
}

// The class of the first object of an inflated stream, after the schema of
// the file's classes when it begins with one (a schema holds spaces, a class
// name none); "NULL" when there is none to read.
std::string FirstClassName(const std::string& data)
{
    size_t at = 0;
    auto next = [&](std::string& text) {
        std::uint32_t length = 0;
        if (data.size() - at < sizeof length)
            return false;
        std::memcpy(&length, data.data() + at, sizeof length);
        at += sizeof length;
        if (data.size() - at < length)
            return false;
        text.assign(data, at, length);
        at += length;
        return true;
    };
    std::string text;
    if (!next(text))
        return "NULL";
    if (text.empty() || text.find_first_of(" \t\n") != std::string::npos)
        return next(text) ? text : "NULL";
    return text;
}

bool RefuseInflating()
{
    KxOsgbNoteFault(kOsgbInflatesPastBound);
    return false;
}

// The library looks for the first object's class of an inflated stream
// before any check sees the stream: one of no loaded library fails the read.
bool FirstClassKnown(const std::string& data)
{
    if (!KxOsgbCheckedFolder() || KxOsgbKnowsClass(FirstClassName(data)))
        return true;
    KxOsgbNoteFault(kOsgbUnknownClass);
    return false;
}

// The library's zlib compressor with a bound on what it inflates.
class BoundedZLib : public osgDB::BaseCompressor {
public:
    explicit BoundedZLib(osgDB::BaseCompressor* original) : m_Original(original) {}

    bool compress(std::ostream& out, const std::string& source) override { return m_Original->compress(out, source); }

    bool decompress(std::istream& in, std::string& target) override
    {
        z_stream stream;
        std::memset(&stream, 0, sizeof stream);
        // A zlib or gzip header, as the library accepts.
        if (inflateInit2(&stream, 15 + 32) != Z_OK)
            return false;
        constexpr size_t kChunk = 32768;
        unsigned char input[kChunk], output[kChunk];
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            in.read(reinterpret_cast<char*>(input), kChunk);
            stream.avail_in = uInt(in.gcount());
            if (stream.avail_in == 0)
                break;
            stream.next_in = input;
            do {
                stream.avail_out = kChunk;
                stream.next_out = output;
                status = inflate(&stream, Z_NO_FLUSH);
                if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
                    inflateEnd(&stream);
                    return false;
                }
                const size_t made = kChunk - stream.avail_out;
                if (target.size() + made > kOsgbLargestTileBytes) {
                    inflateEnd(&stream);
                    target.clear();
                    target.shrink_to_fit();
                    return RefuseInflating();
                }
                target.append(reinterpret_cast<const char*>(output), made);
            } while (stream.avail_out == 0);
        }
        inflateEnd(&stream);
        return status == Z_STREAM_END && FirstClassKnown(target);
    }

private:
    osg::ref_ptr<osgDB::BaseCompressor> m_Original;
};

// The library's "null" compressor, a size and that many bytes, with the size
// checked against the bytes the file holds.
class BoundedCopy : public osgDB::BaseCompressor {
public:
    explicit BoundedCopy(osgDB::BaseCompressor* original) : m_Original(original) {}

    bool compress(std::ostream& out, const std::string& source) override { return m_Original->compress(out, source); }

    bool decompress(std::istream& in, std::string& target) override
    {
        std::int32_t size = 0;
        in.read(reinterpret_cast<char*>(&size), sizeof size);
        if (size <= 0)
            return bool(in);
        if (std::uint64_t(size) > BytesToEnd(in))
            return RefuseInflating();
        target.resize(size_t(size));
        return in.read(target.data(), size) && FirstClassKnown(target);
    }

private:
    osg::ref_ptr<osgDB::BaseCompressor> m_Original;
};

template <typename Bounded>
void Replace(osgDB::ObjectWrapperManager& wrappers, const char* name)
{
    osgDB::ObjectWrapperManager::CompressorMap& compressors = wrappers.getCompressorMap();
    const auto found = compressors.find(name);
    if (found == compressors.end() || dynamic_cast<Bounded*>(found->second.get()))
        return;
    osg::ref_ptr<Bounded> bounded = new Bounded(found->second.get());
    bounded->setName(name);
    found->second = bounded;
}

} // namespace

void InstallOsgbBoundedCompressors()
{
    osgDB::ObjectWrapperManager* wrappers = osgDB::Registry::instance()->getObjectWrapperManager();
    Replace<BoundedZLib>(*wrappers, "zlib");
    Replace<BoundedCopy>(*wrappers, "null");
}
