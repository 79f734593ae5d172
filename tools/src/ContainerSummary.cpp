/*
 * Reads a binary model container into a ContainerSummary and refuses it at the first
 * inconsistency. ReadContainerSummary checks an eight-byte magic and a 28-byte header, matches the
 * stored size and CRC-32 against the rest of the file, and inflates the body with zlib when flag
 * bit 0 is set. ReadBody then walks the tables in a fixed order through a Cursor that throws on
 * reading past the end, checking every index against a table read before it. Patch links are also
 * checked for cycles. Any exception becomes a false return with its message in error.
 */
#include <testdata/ContainerSummary.h>

#include <zlib.h>

#include <cmath>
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
    // The cursor does not own the bytes; they must outlive it.
    Cursor(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

    template <class T>
    T Read()
    {
        T value;
        // memcpy reads from any alignment and takes the bytes in the host's own order.
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    const unsigned char* Take(size_t size)
    {
        // Compared against what is left rather than as mPos + size, so that a huge size cannot
        // wrap round; mPos never passes mSize, so the subtraction cannot wrap either.
        if (size > mSize - mPos)
            throw std::runtime_error("cut short at body offset " + std::to_string(mPos));
        mPos += size;
        return mData + mPos - size;
    }
    std::string String()
    {
        const std::uint32_t length = Read<std::uint32_t>();
        // Take checks the length before the string is built, so a length of four billion throws
        // rather than allocating.
        return std::string(reinterpret_cast<const char*>(Take(length)), length);
    }
    // A number that a writer may store: never infinite or NaN.
    template <class T>
    T Finite(const char* what)
    {
        const T value = Read<T>();
        if (!std::isfinite(value))
            throw std::runtime_error(std::string("a ") + what + " that is not finite");
        return value;
    }
    // An index list whose every index lies below `count`, the size of the
    // table it points into.
    std::vector<std::uint32_t> Indices(size_t count, const char* what)
    {
        std::vector<std::uint32_t> values(Read<std::uint32_t>());
        // Each index takes four bytes, so a count above what is left divided by four cannot fit.
        if (values.size() > (mSize - mPos) / 4)
            throw std::runtime_error("an index list runs past the end");
        for (std::uint32_t& v : values) {
            v = Read<std::uint32_t>();
            // An empty table makes every index fail, since none lies below zero.
            if (v >= count)
                throw std::runtime_error(std::string("a ") + what + " index " + std::to_string(v) + " past the " +
                                         std::to_string(count) + " the file holds");
        }
        return values;
    }
    // An array of count elements of the given size, skipped; returns the count.
    std::uint32_t SkipArray(size_t elementSize)
    {
        const std::uint32_t count = Read<std::uint32_t>();
        // Widened to size_t before multiplying, so the count times the element size does not wrap
        // in 32 bits; Take then throws when it runs past the end.
        Take(size_t(count) * elementSize);
        return count;
    }
    // An array of finite floats holding whole elements of `dimension` values;
    // returns the value count.
    std::uint32_t SkipFloats(std::uint16_t dimension, const char* what)
    {
        const std::uint32_t count = Read<std::uint32_t>();
        if (count > (mSize - mPos) / 4)
            throw std::runtime_error(std::string(what) + " run past the end");
        // An empty array passes with any dimension. Dimension 3 takes a count of 9 (three
        // elements) and refuses 10.
        if (count > 0 && (dimension < 1 || dimension > 4 || count % dimension != 0))
            throw std::runtime_error(std::string(what) + " do not hold whole elements of their dimension");
        for (std::uint32_t i = 0; i < count; ++i)
            Finite<float>(what);
        return count;
    }
    // A box or a sphere: its numbers.
    void SkipFiniteDoubles(int count, const char* what)
    {
        for (int i = 0; i < count; ++i)
            Finite<double>(what);
    }
    bool AtEnd() const { return mPos == mSize; }

private:
    const unsigned char* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Child links form a tree: no patch is its own descendant.
void RefuseLinkCycles(const std::vector<ContainerSummary::Patch>& patches)
{
    // Three-colour depth-first search: Open marks the patches on the current path, so meeting an
    // Open child means a link back into that path. A Done child was reached through another parent
    // and is passed over. Every child index was checked against the patch count beforehand, so
    // marks[child] stays in range.
    enum class Mark { New, Open, Done };
    std::vector<Mark> marks(patches.size(), Mark::New);
    for (std::size_t start = 0; start < patches.size(); ++start) {
        if (marks[start] != Mark::New)
            continue;
        // Depth first without recursion: a patch and the next child to look at.
        std::vector<std::pair<std::uint32_t, std::size_t>> path{{static_cast<std::uint32_t>(start), 0}};
        marks[start] = Mark::Open;
        while (!path.empty()) {
            // The reference is used, and next advanced through it, before emplace_back can move
            // the vector's elements; the binding is renewed each turn of the loop.
            auto& [patch, next] = path.back();
            if (next == patches[patch].children.size()) {
                marks[patch] = Mark::Done;
                path.pop_back();
                continue;
            }
            const std::uint32_t child = patches[patch].children[next++];
            // For links 0 to 1 and 1 to 0: 0 opens, 1 opens, then 1's child 0 is still Open and
            // throws.
            if (marks[child] == Mark::Open)
                throw std::runtime_error("patch " + std::to_string(child) + " is its own descendant");
            if (marks[child] == Mark::New) {
                marks[child] = Mark::Open;
                path.emplace_back(child, 0);
            }
        }
    }
}

// Every table starts with a 32-bit count, and the order matters: later tables index into earlier
// ones.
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
        // Names and colours go into two lists kept in step, so materials[i] belongs with
        // materialColours[i].
        s.materials.push_back(in.String());
        ContainerSummary::Material m;
        for (auto* colour : {&m.ambient, &m.diffuse, &m.specular, &m.emissive})
            for (double& value : *colour)
                value = in.Finite<double>("material colour");
        // Shininess is checked but not kept.
        in.Finite<double>("shininess");
        m.transparent = in.Read<std::uint8_t>() != 0;
        s.materialColours.push_back(m);
        for (std::uint32_t k = in.Read<std::uint32_t>(); k > 0; --k)
            in.String();
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Skeleton k;
        k.name = in.String();
        k.material = in.String();
        for (double& value : k.matrix)
            value = in.Finite<double>("skeleton matrix value");
        in.Read<std::uint32_t>();  // vertex options
        k.dimension = in.Read<std::uint16_t>();
        const std::uint32_t positions = in.Read<std::uint32_t>();
        // Taken before the resize, so a count past the body throws before anything is allocated
        // for it.
        const unsigned char* values = in.Take(size_t(positions) * 4);
        k.positions.resize(positions);
        std::memcpy(k.positions.data(), values, size_t(positions) * 4);
        if (positions > 0 && (k.dimension < 1 || k.dimension > 4 || positions % k.dimension != 0))
            throw std::runtime_error("positions that do not hold whole vertices");
        for (float value : k.positions)
            if (!std::isfinite(value))
                throw std::runtime_error("a position that is not finite");
        // A dimension of 0 gets through only when there are no positions, which gives zero
        // vertices.
        k.vertices = k.dimension ? positions / k.dimension : 0;
        // Normals carry their own 16-bit dimension, read just before their array.
        in.SkipFloats(in.Read<std::uint16_t>(), "normals");
        in.SkipArray(4);         // colours
        k.featureIds = in.SkipArray(4);
        for (int channel = 0; channel < 8; ++channel)
            in.SkipFloats(in.Read<std::uint16_t>(), "texture coordinates");
        for (std::uint32_t p = in.Read<std::uint32_t>(); p > 0; --p) {
            // Width 0 stores 16-bit indices and 1 stores 32-bit ones; for instance a count of 6 at
            // width 0 takes 12 bytes.
            const std::uint32_t width = in.Read<std::uint32_t>();
            if (width > 1)
                throw std::runtime_error("an index width of " + std::to_string(width));
            k.kinds.push_back(in.Read<std::uint32_t>());
            const std::uint32_t count = in.Read<std::uint32_t>();
            const unsigned char* indices = in.Take(size_t(count) * (width ? 4 : 2));
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t index = 0;
                // On a little-endian host, two bytes copied into the low end of the zeroed 32-bit
                // value give the 16-bit index.
                std::memcpy(&index, indices + size_t(i) * (width ? 4 : 2), width ? 4 : 2);
                // A skeleton without vertices may hold no indices at all.
                if (index >= k.vertices)
                    throw std::runtime_error("skeleton " + k.name + " has an index past its " +
                                             std::to_string(k.vertices) + " vertices");
            }
            // Sums the indices of all of the skeleton's primitive sets.
            k.indices += count;
            for (std::uint32_t names = in.Read<std::uint32_t>(); names > 0; --names)
                in.String();
        }
        s.skeletons.push_back(k);
    }
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        std::array<double, 16> position;
        for (double& value : position)
            value = in.Finite<double>("geode matrix value");
        s.geodePositions.push_back(position);
        // All skeletons are read by now, so a geode's list is checked against the whole skeleton
        // table.
        s.geodes.push_back(in.Indices(s.skeletons.size(), "skeleton"));
    }
    // The count is kept so that child links can be checked against patches not yet read.
    const std::uint32_t patches = in.Read<std::uint32_t>();
    for (std::uint32_t n = patches; n > 0; --n) {
        ContainerSummary::Patch p;
        p.file = in.String();
        p.distance = in.Finite<float>("patch distance");
        in.Read<std::uint8_t>();
        // Ten doubles are read and checked on every patch.
        in.SkipFiniteDoubles(6 + 4, "patch box or sphere");
        // Only the number of geode indices is kept.
        p.geodes = static_cast<std::uint32_t>(in.Indices(s.geodes.size(), "geode").size());
        p.children = in.Indices(patches, "child patch");
        s.patches.push_back(p);
    }
    // Run only after the whole table is read, since a child link may point forward.
    RefuseLinkCycles(s.patches);
    for (std::uint32_t n = in.Read<std::uint32_t>(); n > 0; --n) {
        ContainerSummary::Level level;
        level.rangeMode = in.Read<std::uint32_t>();
        in.SkipFiniteDoubles(4, "level sphere");
        level.patches = in.Indices(s.patches.size(), "level patch");
        s.levels.push_back(level);
    }
    s.ownPatches = in.Indices(s.patches.size(), "own patch");
    // Trailing bytes after the last list are refused, so the body must end exactly where the last
    // table does.
    if (!in.AtEnd())
        throw std::runtime_error("bytes follow the last table");
}

} // namespace

bool ReadContainerSummary(const std::string& path, ContainerSummary& summary, std::string& error)
{
    // Cleared first so that nothing from an earlier call is left; the tables read before a throw
    // remain filled.
    summary = ContainerSummary();
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty and fails the size check below.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const unsigned char kMagic[8] = {0x89, 'V', 'S', '3', 'M', '\r', '\n', 0x1A};
    // 36 bytes are the eight of the magic and the 28 of the header.
    if (bytes.size() < 36 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = "not a model container";
        return false;
    }
    try {
        // Header layout: version (4), flags (4), body size (8), stored size (8), checksum (4),
        // which makes 28.
        Cursor header(bytes.data() + 8, 28);
        summary.version = header.Read<std::uint32_t>();
        const std::uint32_t flags = header.Read<std::uint32_t>();
        const std::uint64_t bodySize = header.Read<std::uint64_t>();
        const std::uint64_t storedSize = header.Read<std::uint64_t>();
        const std::uint32_t crc = header.Read<std::uint32_t>();
        // The stored body must run exactly to the end of the file, and the checksum covers those
        // stored bytes, compressed or not.
        if (storedSize != bytes.size() - 36 || crc32(0, bytes.data() + 36, storedSize) != crc)
            throw std::runtime_error("stored size or checksum do not match");
        std::vector<unsigned char> body(bytes.begin() + 36, bytes.end());
        if (flags & 1) {
            // Refused before allocating: a stored size of 1000 allows a body of at most 1,101,024
            // bytes.
            if (bodySize > storedSize * 1100 + 1024)
                throw std::runtime_error("impossible body size");
            body.assign(bodySize, 0);
            uLongf size = bodySize;
            // zlib sets size to the bytes it wrote; it must equal the size that was claimed.
            if (uncompress(body.data(), &size, bytes.data() + 36, storedSize) != Z_OK || size != bodySize)
                throw std::runtime_error("the body does not inflate");
        }
        // The cursor points into body, which lives until ReadBody returns.
        Cursor in(body.data(), body.size());
        ReadBody(in, summary);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace testdata
