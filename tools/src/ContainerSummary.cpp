#include <testdata/ContainerSummary.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testdata {

namespace {

// Reads little-endian values and throws at the first byte past the end.
class Cursor
{
public:
    Cursor(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

    template <class T>
    T Read()
    {
        T value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    const unsigned char* Take(size_t size)
    {
        if (size > mSize - mPos)
            throw std::runtime_error("cut short at body offset " + std::to_string(mPos));
        mPos += size;
        return mData + mPos - size;
    }
    std::string String()
    {
        const std::uint32_t length = Read<std::uint32_t>();
        return std::string(reinterpret_cast<const char*>(Take(length)), length);
    }
    std::vector<std::uint32_t> Indices()
    {
        std::vector<std::uint32_t> values(Read<std::uint32_t>());
        if (values.size() > (mSize - mPos) / 4)
            throw std::runtime_error("an index list runs past the end");
        for (std::uint32_t& v : values)
            v = Read<std::uint32_t>();
        return values;
    }
    // An array of count elements of the given size, skipped; returns the count.
    std::uint32_t SkipArray(size_t elementSize)
    {
        const std::uint32_t count = Read<std::uint32_t>();
        Take(size_t(count) * elementSize);
        return count;
    }
    bool AtEnd() const { return mPos == mSize; }

private:
    const unsigned char* mData;
    size_t mSize;
    size_t mPos = 0;
};

void ReadBody(Cursor& in, ContainerSummary& s)
{
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Texture t;
        t.name = in.String();
        t.width = in.Read<std::uint32_t>();
        t.height = in.Read<std::uint32_t>();
        t.format = in.Read<std::uint32_t>();
        t.encoding = in.Read<std::uint32_t>();
        const std::uint32_t size = in.Read<std::uint32_t>();
        const unsigned char* image = in.Take(size);
        t.image.assign(image, image + size);
        s.textures.push_back(t);
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        s.materials.push_back(in.String());
        ContainerSummary::Material m;
        for (auto* colour : {&m.ambient, &m.diffuse, &m.specular, &m.emissive})
            for (double& value : *colour)
                value = in.Read<double>();
        in.Read<double>();  // shininess
        m.transparent = in.Read<std::uint8_t>() != 0;
        for (std::uint32_t k = in.Read<std::uint32_t>(); k > 0; --k)
            m.textures.push_back(in.String());
        s.materialColours.push_back(m);
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Skeleton k;
        k.name = in.String();
        k.material = in.String();
        for (double& value : k.matrix)
            value = in.Read<double>();
        in.Read<std::uint32_t>();  // vertex options
        k.dimension = in.Read<std::uint16_t>();
        const std::uint32_t positions = in.Read<std::uint32_t>();
        const unsigned char* values = in.Take(size_t(positions) * 4);
        k.positions.resize(positions);
        std::memcpy(k.positions.data(), values, size_t(positions) * 4);
        k.vertices = k.dimension ? positions / k.dimension : 0;
        in.Read<std::uint16_t>();
        in.SkipArray(4);         // normals
        in.SkipArray(4);         // colours
        k.featureIds = in.SkipArray(4);
        k.uvDimension = in.Read<std::uint16_t>();
        const std::uint32_t uvs = in.Read<std::uint32_t>();
        const unsigned char* uvValues = in.Take(size_t(uvs) * 4);
        k.uvs.resize(uvs);
        if (uvs > 0)
            std::memcpy(k.uvs.data(), uvValues, size_t(uvs) * 4);
        for (int channel = 1; channel < 8; ++channel) {
            in.Read<std::uint16_t>();
            in.SkipArray(4);
        }
        for (std::uint32_t p = in.Read<std::uint32_t>(); p > 0; --p) {
            const std::uint32_t width = in.Read<std::uint32_t>();
            k.kinds.push_back(in.Read<std::uint32_t>());
            const std::uint32_t count = in.Read<std::uint32_t>();
            in.Take(size_t(count) * (width ? 4 : 2));
            k.indices += count;
            for (std::uint32_t names = in.Read<std::uint32_t>(); names > 0; --names)
                in.String();
        }
        s.skeletons.push_back(k);
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        std::array<double, 16> position;
        for (double& value : position)
            value = in.Read<double>();
        s.geodePositions.push_back(position);
        s.geodes.push_back(in.Indices());
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Patch p;
        p.file = in.String();
        p.distance = in.Read<float>();
        in.Take(1 + 6 * 8 + 4 * 8);  // box and sphere
        p.geodes = static_cast<std::uint32_t>(in.Indices().size());
        p.children = in.Indices();
        s.patches.push_back(p);
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Level level;
        level.rangeMode = in.Read<std::uint32_t>();
        in.Take(4 * 8);
        level.patches = in.Indices();
        s.levels.push_back(level);
    }
    s.ownPatches = in.Indices();
    if (!in.AtEnd())
        throw std::runtime_error("bytes follow the last table");
}

} // namespace

bool ReadContainerSummary(const std::string& path, ContainerSummary& summary, std::string& error)
{
    summary = ContainerSummary();
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const unsigned char kMagic[8] = {0x89, 'V', 'S', '3', 'M', '\r', '\n', 0x1A};
    if (bytes.size() < 36 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = "not a model container";
        return false;
    }
    try {
        Cursor header(bytes.data() + 8, 28);
        summary.version = header.Read<std::uint32_t>();
        const std::uint32_t flags = header.Read<std::uint32_t>();
        const std::uint64_t bodySize = header.Read<std::uint64_t>();
        const std::uint64_t storedSize = header.Read<std::uint64_t>();
        const std::uint32_t crc = header.Read<std::uint32_t>();
        if (storedSize != bytes.size() - 36 || crc32(0, bytes.data() + 36, storedSize) != crc)
            throw std::runtime_error("stored size or checksum do not match");
        std::vector<unsigned char> body(bytes.begin() + 36, bytes.end());
        if (flags & 1) {
            if (bodySize > storedSize * 1100 + 1024)
                throw std::runtime_error("impossible body size");
            body.assign(bodySize, 0);
            uLongf size = bodySize;
            if (uncompress(body.data(), &size, bytes.data() + 36, storedSize) != Z_OK || size != bodySize)
                throw std::runtime_error("the body does not inflate");
        }
        Cursor in(body.data(), body.size());
        ReadBody(in, summary);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace testdata
