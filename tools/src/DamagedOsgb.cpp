/*
 * Writes OpenSceneGraph binary tiles that are each damaged in one way named by OsgbDamage, and
 * tile sets holding them, for tests of code that reads such tiles. WriteDamagedOsgb builds a small
 * scene around a textured quad, has osgDB write it, reads the bytes back and patches them. It
 * overwrites fields found through marker values that occur once, renames class or compressor
 * names, or inflates the zlib stream, changes it and deflates it again. Damages that lie in a link
 * or an image file are written as good tiles with other files beside or outside them. Three
 * switches give each damage a name, a reason and a place.
 */
#include <testdata/DamagedOsgb.h>

#include <testdata/ClaimingImages.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/NodeCallback>
#include <osg/PagedLOD>
#include <osg/ProxyNode>
#include <osg/Texture2D>
#include <osgDB/ObjectWrapper>
#include <osgDB/Options>
#include <osgDB/ReadFile>
#include <osgDB/Serializer>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace testdata {

namespace {

// Values that occur once in the written file, so that the field before them
// can be found.
constexpr float kFirstX = 1234.5f;
// The quad's geode carries this name; it is searched for without its terminating zero, as 17
// characters.
const char kNodeName[] = "damaged-node-name";
// Every pixel of the quad's texture holds these four bytes, so their first match in the file marks
// the start of the stored pixel data.
constexpr unsigned char kFirstPixel[4] = {0x11, 0x7e, 0x3c, 0xd2};

// A node of a class of the tests whose read throws: std::bad_alloc, as a
// read that runs out of memory in the library does, or another exception.
class ThrowingNode : public osg::Node {
public:
    ThrowingNode() = default;
    // The flag picks which exception the read throws: std::bad_alloc when true, a runtime_error
    // otherwise.
    explicit ThrowingNode(bool outOfMemory) : outOfMemory(outOfMemory) {}
    ThrowingNode(const ThrowingNode& other, const osg::CopyOp& copy)
        : osg::Node(other, copy), outOfMemory(other.outOfMemory)
    {
    }
    // Supplies the cloning and class-naming members the library needs to create and copy the node
    // by its class name.
    META_Node(velmortest, ThrowingNode)
    bool outOfMemory = true;
};

// OsgbDamageReason returns this same text for ReadThrowsError, so the message thrown and the
// reason given always match.
constexpr char kThrownError[] = "a read the tests make fail";

// Reads the flag written by WriteThrowing, then throws either way, so this read never returns.
bool ReadThrowing(osgDB::InputStream& is, ThrowingNode&)
{
    bool outOfMemory = true;
    is >> outOfMemory;
    if (outOfMemory)
        throw std::bad_alloc();
    throw std::runtime_error(kThrownError);
}

bool WriteThrowing(osgDB::OutputStream& os, const ThrowingNode& node)
{
    os << node.outOfMemory;
    return true;
}

// Always true, so the flag is always written.
bool HasThrowing(const ThrowingNode&)
{
    return true;
}

// Registered at static initialisation, so osgDB can write the class and create it again on
// reading; the class chain in the second string lets the Object and Node fields be written too.
const osgDB::RegisterWrapperProxy kThrowingNodeWrapper(
    [] { return static_cast<osg::Object*>(new ThrowingNode); }, "velmortest::ThrowingNode",
    "osg::Object osg::Node velmortest::ThrowingNode", [](osgDB::ObjectWrapper* wrapper) {
        // RW_USER routes the field through the three functions above.
        wrapper->addSerializer(new osgDB::UserSerializer<ThrowingNode>("Throwing", &HasThrowing, &ReadThrowing,
                                                                       &WriteThrowing),
                               osgDB::BaseSerializer::RW_USER);
    });

// A font known by its file name alone, which a text writes in its place.
class FontNamedOnly : public osgText::Font::FontImplementation {
public:
    explicit FontNamedOnly(std::string name) : m_Name(std::move(name)) {}
    // The file name is all this font gives; the glyph members below return nothing, as the font
    // here is only written by name.
    std::string getFileName() const override { return m_Name; }
    bool supportsMultipleFontResolutions() const override { return false; }
    osgText::Glyph* getGlyph(const osgText::FontResolution&, unsigned) override { return nullptr; }
    osgText::Glyph3D* getGlyph3D(const osgText::FontResolution&, unsigned) override { return nullptr; }
    osg::Vec2 getKerning(const osgText::FontResolution&, unsigned, unsigned, osgText::KerningType) override
    {
        return {};
    }
    bool hasVertical() const override { return false; }

private:
    std::string m_Name;
};

// Indices of the quad's two triangles, when it is drawn by them.
constexpr unsigned short kTriangleIndices[6] = {0, 1, 2, 2, 3, 0};

// The first x of the vertex array is kFirstX, so its array's count lies four bytes before the
// first match of that float. With triangles, the element list stores the bytes of
// kTriangleIndices, another marker; otherwise one DrawArrays draws the quad.
osg::ref_ptr<osg::Geode> MakeTexturedQuad(bool nullPrimitives, bool triangles)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back({kFirstX, 0, 0});
    vertices->push_back({kFirstX + 10, 0, 0});
    vertices->push_back({kFirstX + 10, 10, 0});
    vertices->push_back({kFirstX, 10, 0});
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
    for (const osg::Vec2 corner : {osg::Vec2(0, 0), osg::Vec2(1, 0), osg::Vec2(1, 1), osg::Vec2(0, 1)})
        coordinates->push_back(corner);
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setTexCoordArray(0, coordinates, osg::Array::BIND_PER_VERTEX);
    if (triangles)
        geometry->addPrimitiveSet(new osg::DrawElementsUShort(GL_TRIANGLES, 6, kTriangleIndices));
    else
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    if (nullPrimitives)
        geometry->getPrimitiveSetList().push_back(nullptr);

    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(2, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    // Every pixel gets the marker bytes.
    for (int i = 0; i < 4; ++i)
        std::memcpy(image->data() + 4 * i, kFirstPixel, 4);
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName(kNodeName);
    geode->addDrawable(geometry);
    return geode;
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // False when the stream has failed without reaching its end, as when the file cannot be
    // opened.
    return bool(in) || in.eof();
}

// Overwrites the four bytes `distance` bytes before the first occurrence of
// `marker` (after its start, when negative).
bool SetFieldBefore(std::vector<unsigned char>& bytes, const void* marker, size_t size, std::uint32_t value,
                    long distance = 4)
{
    const auto* first = static_cast<const unsigned char*>(marker);
    const auto at = std::search(bytes.begin(), bytes.end(), first, first + size);
    // The four bytes written must lie inside the file: with the default distance 4 the marker must
    // start at least four bytes in; with distance -17 at least 21 bytes must remain from the
    // marker.
    if (at == bytes.end() || at - bytes.begin() < distance || bytes.end() - at < 4 - distance)
        return false;
    // The value is copied in host byte order.
    std::memcpy(&*(at - distance), &value, 4);
    return true;
}

// The first string `from` of the file renamed to `to`, of the same length.
bool Rename(std::vector<unsigned char>& bytes, const std::string& from, const std::string& to)
{
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    // Equal lengths keep every size field of the file true. Only the first match is renamed.
    if (at == bytes.end() || from.size() != to.size())
        return false;
    std::copy(to.begin(), to.end(), at);
    return true;
}

// The compressed stream of a file written with "Compressor=zlib", which
// follows the compressor's name and runs to the end, inflated, changed by
// `change` and compressed again with `zeros` more bytes after the scene.
bool Recompressed(std::vector<unsigned char>& bytes, const std::function<bool(std::vector<unsigned char>&)>& change,
                  size_t zeros)
{
    // A string as the stream writes it: a four-byte length, then its characters.
    const unsigned char name[] = {4, 0, 0, 0, 'z', 'l', 'i', 'b'};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(name), std::end(name));
    if (at == bytes.end())
        return false;
    const size_t start = size_t(at - bytes.begin()) + sizeof name;
    std::vector<unsigned char> scene;
    z_stream in{};
    // 15 window bits plus 32 lets zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&in, 15 + 32) != Z_OK)
        return false;
    in.next_in = bytes.data() + start;
    // Everything after the compressor's name is taken as the compressed stream.
    in.avail_in = uInt(bytes.size() - start);
    unsigned char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        in.next_out = chunk;
        in.avail_out = sizeof chunk;
        status = inflate(&in, Z_NO_FLUSH);
        scene.insert(scene.end(), chunk, chunk + (sizeof chunk - in.avail_out));
    }
    inflateEnd(&in);
    // Only a stream that inflates to its own end is changed; a stream cut short or broken returns
    // false.
    if (status != Z_STREAM_END || !change(scene))
        return false;

    z_stream out{};
    if (deflateInit(&out, Z_BEST_SPEED) != Z_OK)
        return false;
    // The header and the compressor's name are kept; the new stream replaces the rest.
    bytes.resize(start);
    const std::vector<unsigned char> zeroChunk(sizeof chunk, 0);
    auto put = [&](const unsigned char* data, size_t size, int flush) {
        out.next_in = const_cast<unsigned char*>(data);
        out.avail_in = uInt(size);
        // Deflate is called until a call leaves output room, which means it has taken all its
        // input or, with Z_FINISH, closed the stream.
        do {
            out.next_out = chunk;
            out.avail_out = sizeof chunk;
            deflate(&out, flush);
            bytes.insert(bytes.end(), chunk, chunk + (sizeof chunk - out.avail_out));
        } while (out.avail_out == 0);
    };
    put(scene.data(), scene.size(), Z_NO_FLUSH);
    // Zeros are written in 64 KiB chunks, so the count is rounded up; 100 MiB gives exactly 1600
    // chunks.
    for (size_t done = 0; done < zeros; done += zeroChunk.size())
        put(zeroChunk.data(), zeroChunk.size(), Z_NO_FLUSH);
    put(nullptr, 0, Z_FINISH);
    deflateEnd(&out);
    return true;
}

// A stream whose root group holds one group, with the root's record (up to
// its child) repeated until `groups` groups lie one in the other, each
// record's block sizes grown by the records inside it: written so, not as a
// scene graph that deep, which the library would write and release by
// recursion as deep.
bool NestedDeeper(std::vector<unsigned char>& scene, size_t groups)
{
    // Class names are stored as a four-byte length (10 here) and their characters.
    const std::string group = std::string("\x0a\0\0\0", 4) + "osg::Group";
    const auto outer = std::search(scene.begin(), scene.end(), group.begin(), group.end());
    // The outer match is the root's class name and the inner one its only group child's, so the
    // scene must hold a root group with a group below it.
    const auto inner = outer == scene.end() ? outer : std::search(outer + 1, scene.end(), group.begin(), group.end());
    if (inner == scene.end() || groups < 2)
        return false;
    // The class name, the size of the object's block, its id, its
    // properties, the child count and the size of the block of children.
    const std::vector<unsigned char> record(outer, inner);
    // The object's size follows the class name, the id the eight bytes of that size; the
    // children's block size is the record's last eight bytes.
    const size_t objectSizeAt = group.size(), idAt = objectSizeAt + 8, childrenSizeAt = record.size() - 8;
    std::int64_t objectSize = 0, childrenSize = 0;
    std::memcpy(&objectSize, record.data() + objectSizeAt, 8);
    std::memcpy(&childrenSize, record.data() + childrenSizeAt, 8);
    // Ids far past those of the inner group and its quad.
    constexpr std::uint32_t kFirstId = 1u << 24;
    std::vector<unsigned char> deeper(scene.begin(), outer);
    deeper.reserve(scene.size() + groups * record.size());
    // The copies replace the root's record, and the kept inner group makes the last of groups.
    const size_t records = groups - 1;
    for (size_t level = 0; level < records; ++level) {
        // Each copy's blocks grow by the copies inside it: with groups 3 the outer copy grows by
        // one record and the inner one keeps the sizes as written.
        const std::int64_t inside = std::int64_t((records - 1 - level) * record.size());
        const std::int64_t sizes[2] = {objectSize + inside, childrenSize + inside};
        // Each copy needs its own id so that the reader does not take it as a reference to one
        // already read.
        const std::uint32_t id = kFirstId + std::uint32_t(level);
        unsigned char* at = &*deeper.insert(deeper.end(), record.begin(), record.end());
        std::memcpy(at + objectSizeAt, &sizes[0], 8);
        std::memcpy(at + idAt, &id, 4);
        std::memcpy(at + childrenSizeAt, &sizes[1], 8);
    }
    // The inner group, the quad and the rest of the stream follow unchanged.
    deeper.insert(deeper.end(), inner, scene.end());
    scene.swap(deeper);
    return true;
}

// Nodes linked each to the one before by its id, beside the quad: through
// their user data, or through their update callbacks, each nesting the one
// before. Four are written; the stream is made longer by ChainLonger.
constexpr int kChainWritten = 4;
std::string ChainLinkName(int link)
{
    return "chain-link-" + std::to_string(link);
}

void AddChain(osg::Group& root, bool callbacks)
{
    // Starts empty, so the first link links to nothing.
    osg::ref_ptr<osg::Node> before;
    for (int link = 0; link < kChainWritten; ++link) {
        osg::ref_ptr<osg::Node> node = new osg::Node;
        node->setName(ChainLinkName(link));
        if (callbacks) {
            osg::ref_ptr<osg::Callback> callback = new osg::NodeCallback;
            if (before)
                callback->setNestedCallback(before->getUpdateCallback());
            node->setUpdateCallback(callback);
        } else {
            node->setUserData(before);
        }
        root.addChild(node);
        before = node;
    }
}

// A stream written with AddChain, with the record of its third link repeated
// until `links` nodes make the chain: each copy's ids lie past the one
// before's as far as the fourth link's lie past the third's, so that each
// names the one before; the root's child count and block sizes grow with
// them. Written so, not as a scene graph with that chain, which the library
// would release by recursion as deep.
bool ChainLonger(std::vector<unsigned char>& scene, size_t links)
{
    // Finds the first match only.
    const auto find = [&](const std::string& text) {
        return std::search(scene.begin(), scene.end(), text.begin(), text.end());
    };
    const std::string node = std::string("\x09\0\0\0", 4) + "osg::Node";
    // A link's record begins with the class name before its own name.
    const auto recordOf = [&](int link) {
        const auto name = find(ChainLinkName(link));
        // The last class name before the link's name; when none lies before it, find_end returns
        // the name's position, which is mapped to the end.
        const auto start = std::find_end(scene.begin(), name, node.begin(), node.end());
        return start == name ? scene.end() : start;
    };
    const std::string group = std::string("\x0a\0\0\0", 4) + "osg::Group";
    const std::string geode = std::string("\x0a\0\0\0", 4) + "osg::Geode";
    const auto root = find(group), quad = find(geode), third = recordOf(2), fourth = recordOf(3);
    // The checks guard the later arithmetic: the quad must lie at least 12 bytes past the root for
    // the count and block size before it, and the third record must come before the fourth.
    if (root == scene.end() || quad == scene.end() || quad - root < 12 || third >= fourth ||
        fourth == scene.end() || links < kChainWritten)
        return false;
    // The fourth record is taken to be as long as the third, which is checked next.
    const size_t recordSize = size_t(fourth - third);
    if (size_t(scene.end() - fourth) < recordSize)
        return false;
    const std::vector<unsigned char> record(third, fourth), next(fourth, fourth + std::ptrdiff_t(recordSize));
    // Besides the names, which every copy keeps, the ids differ, each in its lowest byte first.
    const size_t nameAt = size_t(find(ChainLinkName(2)) - third), nameEnd = nameAt + ChainLinkName(2).size();
    struct Id
    {
        size_t at;
        std::uint32_t first, step;
    };
    std::vector<Id> ids;
    // Compared byte by byte: at each byte that differs outside the name, four bytes of each record
    // are read as one id and the step between them kept, and the next three bytes are skipped. An
    // id of 7 in the third link and 9 in the fourth gives copies 7, 9, 11 and so on.
    for (size_t at = 0; at + 4 <= recordSize; ++at) {
        if (record[at] == next[at] || (at >= nameAt && at < nameEnd))
            continue;
        std::uint32_t first = 0, second = 0;
        std::memcpy(&first, &record[at], 4);
        std::memcpy(&second, &next[at], 4);
        ids.push_back({at, first, second - first});
        at += 3;
    }
    // Links 0 and 1 are kept; the records of links 2 and 3 are replaced by copies. With 150000
    // links that makes 149998 copies.
    const size_t copies = links - (kChainWritten - 2);
    std::vector<unsigned char> longer(scene.begin(), third);
    longer.reserve(scene.size() + copies * recordSize);
    for (size_t copy = 0; copy < copies; ++copy) {
        unsigned char* at = &*longer.insert(longer.end(), record.begin(), record.end());
        for (const Id& id : ids) {
            const std::uint32_t value = id.first + std::uint32_t(copy) * id.step;
            std::memcpy(at + id.at, &value, 4);
        }
    }
    // The stream resumes after the fourth link's record.
    longer.insert(longer.end(), fourth + std::ptrdiff_t(recordSize), scene.end());
    // The root's block, and the count and block of its children, which begin with the quad.
    const std::int64_t grown = std::int64_t((copies - 2) * recordSize);
    const size_t objectSizeAt = size_t(root - scene.begin()) + group.size(), childrenAt = size_t(quad - scene.begin());
    std::int64_t size = 0;
    // The root's object size after its class name, and the size of the children's block, which is
    // the eight bytes just before the quad.
    for (const size_t at : {objectSizeAt, childrenAt - 8}) {
        std::memcpy(&size, &longer[at], 8);
        size += grown;
        std::memcpy(&longer[at], &size, 8);
    }
    std::uint32_t children = 0;
    // The child count lies four bytes before that block size, twelve before the quad: 5 children
    // (quad and four links) become 150001 with 150000 links.
    std::memcpy(&children, &longer[childrenAt - 12], 4);
    children += std::uint32_t(copies - 2);
    std::memcpy(&longer[childrenAt - 12], &children, 4);
    scene.swap(longer);
    return true;
}

// Damages long to make are made once per program: the file they are made of
// is written the same wherever it lies.
bool MadeOnce(OsgbDamage damage, std::vector<unsigned char>& bytes,
              const std::function<bool(std::vector<unsigned char>&)>& make)
{
    static std::mutex lock;
    static std::map<OsgbDamage, std::vector<unsigned char>> made;
    // The lock is held while the file is made, so concurrent callers of the same damage wait and
    // then reuse it; those of other damages wait too.
    const std::lock_guard<std::mutex> held(lock);
    const auto before = made.find(damage);
    if (before != made.end()) {
        // The bytes just written are replaced by the copy kept from the first time.
        bytes = before->second;
        return true;
    }
    // A make that fails is not kept, so the next call tries again.
    if (!make(bytes))
        return false;
    made[damage] = bytes;
    return true;
}

// An OBJ text of one vertex and a face with one corner.
const char kObjOfOneCorner[] = "v 0 0 0\nf 1\n";

bool WriteText(const std::filesystem::path& file, const char* text)
{
    // Truncates any earlier file of that name.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return bool(out << text);
}

// The link of a good tile at `tile` that leads where `damage` says, with the
// files it leads to: a tile outside the set in `outside`, or files of other
// kinds beside the tile. Empty when a file cannot be written.
std::string WriteLinkTarget(const std::filesystem::path& tile, OsgbDamage damage, const std::filesystem::path& outside,
                            osg::PagedLOD& lod)
{
    namespace fs = std::filesystem;
    // The names of every file this writes derive from the tile's stem, so rewriting a tile
    // overwrites its earlier files.
    const fs::path folder = tile.parent_path();
    const std::string stem = tile.stem().string();
    const fs::path away = outside / (stem + "_child.osgb");
    std::error_code error;
    switch (damage) {
    case OsgbDamage::LinkToProxyOfObj: {
        // A proxy that names the OBJ written beside it; the link leads to the proxy's .osg file.
        osg::ref_ptr<osg::ProxyNode> proxy = new osg::ProxyNode;
        proxy->setFileName(0, stem + ".obj");
        const bool written = WriteText(folder / (stem + ".obj"), kObjOfOneCorner) &&
                             osgDB::writeNodeFile(*proxy, (folder / (stem + ".osg")).string());
        return written ? stem + ".osg" : std::string();
    }
    case OsgbDamage::LinkToObj:
        return WriteText(folder / (stem + ".obj"), kObjOfOneCorner) ? stem + ".obj" : std::string();
    case OsgbDamage::LinkAboveTheSet:
        // A path relative to the tile's folder: a tile /s/a/t.osgb with outside /s_outside gives
        // ../../s_outside/t_child.osgb.
        return away.lexically_relative(folder).string();
    case OsgbDamage::LinkByAbsolutePath:
        return away.string();
    case OsgbDamage::LinkUnderDatabasePath:
        // The stored database path is the outside folder, so a bare file name resolves there.
        lod.setDatabasePath(outside.string());
        return away.filename().string();
    case OsgbDamage::LinkThroughSymlink:
        // An earlier symbolic link is removed first; creating one over an existing name would
        // fail.
        fs::remove(folder / (stem + "_link"), error);
        fs::create_directory_symlink(outside, folder / (stem + "_link"), error);
        return error ? std::string() : stem + "_link/" + away.filename().string();
    // Other damages have no link: the empty result makes the caller fail.
    default:
        return {};
    }
}

// A good tile whose link, or whose file, leads where no tile of its set may be
// read; the tile outside the set it may lead to is a good tile too.
bool WriteTileLeadingAway(const std::string& path, OsgbDamage damage, const std::string& outsideFolder,
                          std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path tile = fs::absolute(path).lexically_normal();
    // Without a folder given, the outside folder is the tile's folder with _outside appended.
    const fs::path outside = outsideFolder.empty() ? fs::path(tile.parent_path().string() + "_outside")
                                                   : fs::absolute(outsideFolder).lexically_normal();
    const fs::path away = outside / (tile.stem().string() + "_child.osgb");
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    std::error_code failed;
    // Errors of these two calls are not acted on; the write below reports failure.
    fs::create_directories(outside, failed);
    // The tile's name may hold a symbolic link from an earlier run; removing it keeps the write
    // from going through it.
    fs::remove(tile, failed);
    if (!osgDB::writeNodeFile(*MakeTexturedQuad(false, false), away.string(), options.get())) {
        error = "cannot write " + away.string();
        return false;
    }
    if (damage == OsgbDamage::SymlinkOutOfTheSet) {
        // The tile itself becomes a symbolic link to the good tile outside the set.
        fs::create_symlink(away, tile, failed);
        if (failed)
            error = "cannot link " + tile.string() + " to " + away.string();
        return !failed;
    }
    osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
    // The quad is child 0 and is always shown, so the tile is good; the file of child 1 is read
    // within 100.
    lod->addChild(MakeTexturedQuad(false, false), 0.0f, 1e6f);
    const std::string link = WriteLinkTarget(tile, damage, outside, *lod);
    lod->setFileName(1, link);
    lod->setRange(1, 0.0f, 100.0f);
    if (link.empty() || !osgDB::writeNodeFile(*lod, tile.string(), options.get())) {
        error = "cannot write " + tile.string() + " or what it links to";
        return false;
    }
    return true;
}
// A good tile whose texture is an image file beside it that no reader should
// decode: one whose header claims more pixels than any texture, or more than
// its bytes hold, or a pipe, which would block whoever opens it.
bool WriteTileNamingImage(const std::string& path, OsgbDamage damage, std::string& error)
{
    namespace fs = std::filesystem;
    // The image's name is the tile's with its extension swapped, so it lies beside the tile.
    const std::string image = OsgbDamageImageFile(path, damage);
    std::error_code notThere;
    fs::remove(path, notThere);
    fs::remove(image, notThere);
    osg::ref_ptr<osg::Geode> quad = MakeTexturedQuad(false, false);
    auto* texture = static_cast<osg::Texture2D*>(
        quad->getDrawable(0)->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    // Only the file name is stored, so the image is looked for beside the tile.
    texture->getImage()->setFileName(fs::path(image).filename().string());
    // UseExternal stores the image's file name in the tile rather than its pixels.
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=UseExternal");
    if (!osgDB::writeNodeFile(*quad, path, options.get())) {
        error = "cannot write " + path;
        return false;
    }
    // Removed again: whatever the write left under the image's name is cleared before the damaged
    // image or the pipe takes it, and mkfifo fails on a name in use.
    fs::remove(image, notThere);
    if (damage == OsgbDamage::ImageFileIsPipe) {
        if (mkfifo(image.c_str(), 0644) != 0)
            error = "cannot make the pipe " + image;
        return error.empty();
    }
    // ImageCutShort claims 14000 a side, under the cap the reason names, so the fault lies in its
    // bytes being too few.
    const std::vector<unsigned char> bytes = damage == OsgbDamage::ImagePngOf20000 ? PngFileClaiming(20000, 20000)
                                             : damage == OsgbDamage::ImageCutShort ? JpegFileClaiming(14000, 14000)
                                                                                   : JpegFileClaiming(20000, 20000);
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    // An empty result, from a missing image plugin or a frame not found, is a failure too.
    if (bytes.empty() || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
        error = "cannot write " + image;
        return false;
    }
    return true;
}

} // namespace

std::string OsgbDamageImageFile(const std::string& path, OsgbDamage damage)
{
    // Everything before the last dot; a path without a dot is kept whole.
    const std::string stem = path.substr(0, path.find_last_of('.'));
    return stem + (damage == OsgbDamage::ImagePngOf20000 ? ".png" : ".jpg");
}

const char* OsgbDamageName(OsgbDamage damage)
{
    switch (damage) {
    case OsgbDamage::ArrayLongerThanFile: return "array longer than the file";
    case OsgbDamage::NullPrimitiveSet: return "null primitive set";
    case OsgbDamage::PixelsOfGigabytes: return "pixels of gigabytes";
    case OsgbDamage::SidesPastPixels: return "sides past the pixels";
    case OsgbDamage::UnknownOrigin: return "unknown origin";
    case OsgbDamage::NameLongerThanFile: return "name longer than the file";
    case OsgbDamage::UnknownDataVariance: return "unknown data variance";
    case OsgbDamage::EndlessChildren: return "endless children";
    case OsgbDamage::NodeInsideItself: return "node inside itself";
    case OsgbDamage::NestedTooDeep: return "nested too deep";
    case OsgbDamage::ProxyOfObjFile: return "proxy of an OBJ file";
    case OsgbDamage::ProxyOfItself: return "proxy of itself";
    case OsgbDamage::OldArrayOfMillions: return "old array of millions";
    case OsgbDamage::InflatesPastBound: return "inflates past the bound";
    case OsgbDamage::ReadThrows: return "read throws";
    case OsgbDamage::OldIndicesOfMillions: return "old indices of millions";
    case OsgbDamage::UnknownClass: return "unknown class";
    case OsgbDamage::UnknownCompressor: return "unknown compressor";
    case OsgbDamage::FontFile: return "font file";
    case OsgbDamage::UnknownRootClass: return "unknown root class";
    case OsgbDamage::UnknownRootClassCompressed: return "unknown root class, compressed";
    case OsgbDamage::ReadThrowsError: return "read throws an error";
    case OsgbDamage::OldUnknownBinding: return "old unknown binding";
    case OsgbDamage::NestedDeepCompressed: return "nested deep, compressed";
    case OsgbDamage::ChainByUserData: return "chain by user data";
    case OsgbDamage::ChainByCallbacks: return "chain by callbacks";
    case OsgbDamage::InflatesJustUnder64MB: return "inflates just under 64 MB";
    case OsgbDamage::LinkToProxyOfObj: return "link to a proxy of an OBJ file";
    case OsgbDamage::LinkToObj: return "link to an OBJ file";
    case OsgbDamage::LinkAboveTheSet: return "link above the set";
    case OsgbDamage::LinkByAbsolutePath: return "link by an absolute path";
    case OsgbDamage::LinkUnderDatabasePath: return "link under a stored database path";
    case OsgbDamage::LinkThroughSymlink: return "link through a symbolic link";
    case OsgbDamage::SymlinkOutOfTheSet: return "symbolic link out of the set";
    case OsgbDamage::ImageJpegOf20000: return "image file of JPEG claiming 20000 x 20000";
    case OsgbDamage::ImagePngOf20000: return "image file of PNG claiming 20000 x 20000";
    case OsgbDamage::ImageCutShort: return "image file cut short inside the side cap";
    case OsgbDamage::ImageFileIsPipe: return "image file that is a pipe";
    }
    // Values outside the enum get an empty name.
    return "";
}

const char* OsgbDamageReason(OsgbDamage damage)
{
    switch (damage) {
    case OsgbDamage::ArrayLongerThanFile: return "a list is longer than the file";
    case OsgbDamage::NullPrimitiveSet: return "a geometry's primitive list holds an entry that is no primitive set";
    case OsgbDamage::PixelsOfGigabytes: return "an image's pixels are more than the file holds";
    case OsgbDamage::SidesPastPixels: return "an image's sides claim more pixels than it holds";
    case OsgbDamage::UnknownOrigin: return "an image's origin is neither of the two";
    case OsgbDamage::NameLongerThanFile: return "a string is longer than the file";
    case OsgbDamage::UnknownDataVariance:
    case OsgbDamage::OldUnknownBinding: return "a property holds a value its class does not know";
    case OsgbDamage::EndlessChildren: return "the file is damaged: its records run past its end";
    case OsgbDamage::NodeInsideItself: return "the scene holds a node inside itself";
    case OsgbDamage::NestedTooDeep:
    case OsgbDamage::NestedDeepCompressed:
    case OsgbDamage::ChainByUserData:
    case OsgbDamage::ChainByCallbacks: return "the scene is nested deeper than any tile";
    case OsgbDamage::ProxyOfObjFile:
    case OsgbDamage::ProxyOfItself:
    case OsgbDamage::FontFile: return "the tile names another file to read with it";
    case OsgbDamage::OldArrayOfMillions: return "a list is longer than the file";
    case OsgbDamage::InflatesPastBound:
    case OsgbDamage::InflatesJustUnder64MB: return "the compressed file inflates past any tile's size";
    case OsgbDamage::ReadThrows: return "there is not memory enough to read it";
    // The same text the throwing read throws.
    case OsgbDamage::ReadThrowsError: return kThrownError;
    case OsgbDamage::OldIndicesOfMillions: return "a list is longer than the file";
    case OsgbDamage::UnknownClass:
    case OsgbDamage::UnknownRootClass:
    case OsgbDamage::UnknownRootClassCompressed: return "the file names a class this program does not know";
    case OsgbDamage::UnknownCompressor: return "the file names a compressor this program does not know";
    case OsgbDamage::LinkToProxyOfObj:
    case OsgbDamage::LinkToObj: return "is no tile of the set's kind; left out";
    case OsgbDamage::LinkAboveTheSet:
    case OsgbDamage::LinkByAbsolutePath:
    case OsgbDamage::LinkUnderDatabasePath:
    case OsgbDamage::LinkThroughSymlink: return "leads outside the tile set's folder; left out";
    case OsgbDamage::SymlinkOutOfTheSet: return "the file leads outside the tile set's folder; not converted";
    case OsgbDamage::ImageJpegOf20000:
    case OsgbDamage::ImagePngOf20000: return "an image of 20000 x 20000 pixels is past the cap of 16384 a side";
    case OsgbDamage::ImageCutShort: return "bytes cannot hold 14000 x 14000 pixels";
    case OsgbDamage::ImageFileIsPipe: return "it is no regular file";
    }
    // Values outside the enum get an empty reason.
    return "";
}

OsgbDamagePlace OsgbDamagePlaceOf(OsgbDamage damage)
{
    switch (damage) {
    case OsgbDamage::LinkToProxyOfObj:
    case OsgbDamage::LinkToObj:
    case OsgbDamage::LinkAboveTheSet:
    case OsgbDamage::LinkByAbsolutePath:
    case OsgbDamage::LinkUnderDatabasePath:
    case OsgbDamage::LinkThroughSymlink: return OsgbDamagePlace::Link;
    case OsgbDamage::SymlinkOutOfTheSet: return OsgbDamagePlace::TilePlace;
    case OsgbDamage::ImageJpegOf20000:
    case OsgbDamage::ImagePngOf20000:
    case OsgbDamage::ImageCutShort:
    case OsgbDamage::ImageFileIsPipe: return OsgbDamagePlace::ImageFile;
    // Every damage not listed lies in the tile's own bytes.
    default: return OsgbDamagePlace::TileBytes;
    }
}

std::string OsgbSetOutsideFolder(const std::string& folder)
{
    const std::filesystem::path set = std::filesystem::path(folder).lexically_normal();
    // Both /d/set and /d/set/ give /d/set_outside: a trailing slash leaves no file name, so the
    // parent is used.
    return (set.has_filename() ? set : set.parent_path()).string() + "_outside";
}

bool WriteDamagedOsgb(const std::string& path, OsgbDamage damage, std::string& error,
                      const std::string& outsideFolder)
{
    // Damages in image files and links are written by their own functions; only TileBytes damages
    // go on below.
    if (OsgbDamagePlaceOf(damage) == OsgbDamagePlace::ImageFile)
        return WriteTileNamingImage(path, damage, error);
    if (OsgbDamagePlaceOf(damage) != OsgbDamagePlace::TileBytes)
        return WriteTileLeadingAway(path, damage, outsideFolder, error);
    // What an earlier damage left at the path may be a symbolic link: the
    // tile is written in its place, not through it.
    std::error_code notThere;
    std::filesystem::remove(path, notThere);
    // A ProxyNode is a group, so the proxy damages share the building below.
    osg::ref_ptr<osg::Group> root =
        damage == OsgbDamage::ProxyOfObjFile || damage == OsgbDamage::ProxyOfItself ? new osg::ProxyNode
                                                                                      : new osg::Group;
    osg::ref_ptr<osg::Group> parent = root;
    // NestedTooDeep puts 299 groups below the root. NestedDeepCompressed puts one, which
    // NestedDeeper needs as its inner group.
    const int depth = damage == OsgbDamage::NestedTooDeep ? 300 : damage == OsgbDamage::NestedDeepCompressed ? 2 : 1;
    for (int level = 1; level < depth; ++level) {
        osg::ref_ptr<osg::Group> child = new osg::Group;
        parent->addChild(child);
        parent = child;
    }
    parent->addChild(
        MakeTexturedQuad(damage == OsgbDamage::NullPrimitiveSet, damage == OsgbDamage::OldIndicesOfMillions));
    if (damage == OsgbDamage::NodeInsideItself)
        root->addChild(root);
    if (damage == OsgbDamage::ChainByUserData || damage == OsgbDamage::ChainByCallbacks)
        AddChain(*root, damage == OsgbDamage::ChainByCallbacks);
    if (damage == OsgbDamage::ReadThrows || damage == OsgbDamage::ReadThrowsError)
        root->addChild(new ThrowingNode(damage == OsgbDamage::ReadThrows));
    if (damage == OsgbDamage::FontFile) {
        osg::ref_ptr<osgText::Text> label = new osgText::Text;
        label->setFont(new osgText::Font(new FontNamedOnly("label.ttf")));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(label);
        root->addChild(geode);
    }
    // The proxy's own child comes first; the file it names is read into the second place.
    const std::string simpleName = path.substr(path.find_last_of('/') + 1);
    const std::string objName = simpleName.substr(0, simpleName.find_last_of('.')) + ".obj";
    if (auto* proxy = dynamic_cast<osg::ProxyNode*>(root.get())) {
        proxy->setFileName(1, damage == OsgbDamage::ProxyOfItself ? simpleName : objName);
        if (damage == OsgbDamage::ProxyOfObjFile &&
            !(std::ofstream(path.substr(0, path.size() - simpleName.size()) + objName) << "v 0 0 0\nf 1\n")) {
            error = "cannot write the OBJ file beside " + path;
            return false;
        }
    }
    std::string optionString = "WriteImageHint=IncludeData";
    if (damage == OsgbDamage::OldArrayOfMillions || damage == OsgbDamage::OldIndicesOfMillions ||
        damage == OsgbDamage::OldUnknownBinding)
        optionString += " TargetFileVersion=80";
    if (damage == OsgbDamage::InflatesPastBound || damage == OsgbDamage::UnknownCompressor ||
        damage == OsgbDamage::UnknownRootClassCompressed || damage == OsgbDamage::NestedDeepCompressed ||
        damage == OsgbDamage::ChainByUserData || damage == OsgbDamage::ChainByCallbacks ||
        damage == OsgbDamage::InflatesJustUnder64MB)
        optionString += " Compressor=zlib";
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options(optionString);
    std::vector<unsigned char> bytes;
    const bool written = osgDB::writeNodeFile(*root, path, options.get());
    // Breaks the root's link to itself once it is written, so its reference count can fall to
    // zero; for other damages the root is not its own child and nothing changes.
    root->removeChild(root.get());
    if (!written || !ReadBytes(path, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    bool damaged = true;
    switch (damage) {
    case OsgbDamage::ArrayLongerThanFile:
        // The vertex array's count, four bytes before its first x, becomes 2^30.
        damaged = SetFieldBefore(bytes, &kFirstX, sizeof kFirstX, 1u << 30);
        break;
    case OsgbDamage::OldArrayOfMillions:
        // 268435456 is 2^28 entries in the older format.
        damaged = SetFieldBefore(bytes, &kFirstX, sizeof kFirstX, 268435456u);
        break;
    case OsgbDamage::InflatesPastBound:
        // The scene stays as it was; 100 MiB of zeros follow it in the stream.
        damaged = Recompressed(bytes, [](std::vector<unsigned char>&) { return true; }, size_t(100) << 20);
        break;
    case OsgbDamage::InflatesJustUnder64MB:
        damaged = Recompressed(bytes, [](std::vector<unsigned char>&) { return true; }, size_t(63) << 20);
        break;
    case OsgbDamage::NestedDeepCompressed:
        damaged = Recompressed(
            bytes, [](std::vector<unsigned char>& scene) { return NestedDeeper(scene, 100000); }, 0);
        break;
    case OsgbDamage::ChainByUserData:
    case OsgbDamage::ChainByCallbacks:
        // 150000 links take long to make, so each chain damage is made once per program.
        damaged = MadeOnce(damage, bytes, [](std::vector<unsigned char>& file) {
            return Recompressed(
                file, [](std::vector<unsigned char>& scene) { return ChainLonger(scene, 150000); }, 0);
        });
        break;
    case OsgbDamage::UnknownRootClass:
        // The first match is the root's class name, which precedes every other record.
        damaged = Rename(bytes, "osg::Group", "zzz::Group");
        break;
    case OsgbDamage::UnknownRootClassCompressed:
        damaged = Recompressed(
            bytes, [](std::vector<unsigned char>& scene) { return Rename(scene, "osg::Group", "zzz::Group"); }, 0);
        break;
    case OsgbDamage::OldIndicesOfMillions:
        // The count of the triangle indices lies four bytes before their bytes.
        damaged = SetFieldBefore(bytes, kTriangleIndices, sizeof kTriangleIndices, 268435456u);
        break;
    case OsgbDamage::OldUnknownBinding: {
        // The last vertex, the flag of an index array (none), then the binding.
        const float lastVertex[3] = {kFirstX, 10, 0};
        // The negative distance writes after the marker: twelve bytes of the last vertex and one
        // flag byte bring it to the binding.
        damaged = SetFieldBefore(bytes, lastVertex, sizeof lastVertex, 1024u, -long(sizeof lastVertex + 1));
        break;
    }
    case OsgbDamage::UnknownClass:
        // The quad's geode is the only geode, so its class becomes unknown.
        damaged = Rename(bytes, "osg::Geode", "zzz::Geode");
        break;
    case OsgbDamage::UnknownCompressor:
        // The first zlib in the file is the compressor's name in the header.
        damaged = Rename(bytes, "zlib", "zzzz");
        break;
    case OsgbDamage::ProxyOfObjFile:
    case OsgbDamage::ProxyOfItself:
    case OsgbDamage::ReadThrows:
    case OsgbDamage::ReadThrowsError:
    case OsgbDamage::FontFile:
    case OsgbDamage::NullPrimitiveSet:
    case OsgbDamage::NodeInsideItself:
    case OsgbDamage::NestedTooDeep:
    case OsgbDamage::ImageJpegOf20000:
    case OsgbDamage::ImagePngOf20000:
    case OsgbDamage::ImageCutShort:
    case OsgbDamage::ImageFileIsPipe:
        // These damages lie in the scene as built or in other files; the bytes stay as written.
        break;
    case OsgbDamage::PixelsOfGigabytes:
        // The size of the pixel data is the four bytes before them.
        damaged = SetFieldBefore(bytes, kFirstPixel, sizeof kFirstPixel, 0xF0000000u);
        break;
    case OsgbDamage::SidesPastPixels:
        // The record's height comes eight fields before the pixels' size:
        // origin, width, height, depth, internal format, pixel format, data
        // type, packing, allocation mode, size.
        damaged = SetFieldBefore(bytes, kFirstPixel, sizeof kFirstPixel, 4096, 32);
        break;
    case OsgbDamage::UnknownOrigin:
        // Forty bytes back, ten fields before the pixels, lies the origin, the first field of that
        // list.
        damaged = SetFieldBefore(bytes, kFirstPixel, sizeof kFirstPixel, 0xFF000000u, 40);
        break;
    case OsgbDamage::UnknownDataVariance:
        // The data variance follows the name.
        damaged = SetFieldBefore(bytes, kNodeName, sizeof kNodeName - 1, 1024, -long(sizeof kNodeName - 1));
        break;
    case OsgbDamage::NameLongerThanFile:
        // The name's length field, four bytes before its characters.
        damaged = SetFieldBefore(bytes, kNodeName, sizeof kNodeName - 1, 0x7FFFFFF0u);
        break;
    case OsgbDamage::EndlessChildren: {
        // The root group's child count comes before the eight-byte size of
        // the block of its children, which begins with its only child's class
        // name.
        const char className[] = "osg::Geode";
        std::vector<unsigned char> named(4 + sizeof className - 1);
        const std::uint32_t length = sizeof className - 1;
        std::memcpy(named.data(), &length, 4);
        std::memcpy(named.data() + 4, className, length);
        // Twelve bytes before the class name's length: the four-byte count, then the eight-byte
        // block size.
        damaged = SetFieldBefore(bytes, named.data(), named.size(), 0x7FFFFFFFu, 12);
        break;
    }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A marker that was not found leaves damaged false, and the file keeps the bytes as written.
    if (!damaged || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
        error = "cannot damage " + path;
        return false;
    }
    return true;
}

bool WriteOsgbSetWithDamagedTiles(const std::string& folder, OsgbTileSet& set, std::string& error)
{
    if (!WriteOsgbTileSet(SmallOsgbTileSetOptions(folder), set, error))
        return false;
    // The folder of the first root file, with its trailing slash.
    const std::string first = set.rootFiles[0].substr(0, set.rootFiles[0].find_last_of('/') + 1);
    // The tiles that lead away are finer tiles of the folder's root, as in the
    // sets where they were met: a road follows the root's links to them.
    osg::ref_ptr<osg::PagedLOD> leadingAway = new osg::PagedLOD;
    // The quad shows within 100 and the leading-away tiles beyond 100, so following the root's
    // links at far range reaches them.
    leadingAway->addChild(MakeTexturedQuad(false, false), 0.0f, 100.0f);
    for (const OsgbDamage damage : kAllOsgbDamages) {
        // Each file is named by its damage's value in the enum.
        const std::string name = "Damaged_" + std::to_string(int(damage)) + ".osgb";
        if (!WriteDamagedOsgb(first + name, damage, error, OsgbSetOutsideFolder(folder)))
            return false;
        // Only tiles that lead away are linked; damaged bytes sit beside the root unlinked.
        if (OsgbDamagePlaceOf(damage) != OsgbDamagePlace::TileBytes) {
            const unsigned place = leadingAway->getNumFileNames();
            leadingAway->setFileName(place, name);
            leadingAway->setRange(place, 100.0f, 1e30f);
        }
    }
    // The root is read back, given the new node and written over itself; a root that is no group
    // cannot take it and fails.
    osg::ref_ptr<osg::Node> root = osgDB::readNodeFile(set.rootFiles[0]);
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    if (!root || !root->asGroup() || !root->asGroup()->addChild(leadingAway) ||
        !osgDB::writeNodeFile(*root, set.rootFiles[0], options.get())) {
        error = "cannot link the tiles that lead away from " + set.rootFiles[0];
        return false;
    }
    return true;
}

} // namespace testdata
