// The S3M/S3MB container: a damaged file is refused cleanly, whatever is cut or
// changed, and models it cannot store faithfully are refused on writing.
#include "TestSupport.h"

#include <testdata/OsgbTileSet.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

namespace {

// Reads the whole file into memory; when the file cannot be opened the stream yields nothing, so
// the result is an empty vector.
std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Truncation matters because Accepts writes every damaged copy to one path: without it, a short
// copy written after a longer one would keep the longer one's tail.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a T at any byte offset in host byte order; memcpy avoids unaligned access. The caller must
// keep offset + sizeof(T) within the vector, since nothing here checks it.
template <class T>
T At(const std::vector<unsigned char>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Writes a T at any byte offset in host byte order; like At, it relies on the caller to stay
// inside the vector.
template <class T>
void Put(std::vector<unsigned char>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The body of a container file, inflated with zlib directly (as the layout
// document describes it, independently of the reader).
std::vector<unsigned char> InflateBody(const std::vector<unsigned char>& file)
{
    // The body vector is sized from the announced inflated size at offset 16. The compressed bytes
    // start at 36, and their count is the stored size at 24. If inflation fails, the test records
    // it and still returns a vector of the announced size.
    std::vector<unsigned char> body(At<std::uint64_t>(file, 16));
    // uncompress reads this as the room available and writes back the number of bytes produced.
    uLongf size = body.size();
    EXPECT_EQ(uncompress(body.data(), &size, file.data() + 36, At<std::uint64_t>(file, 24)), Z_OK);
    return body;
}

// A valid header around an uncompressed body.
std::vector<unsigned char> StoreUncompressed(const std::vector<unsigned char>& original, const std::vector<unsigned char>& body)
{
    // Keeps the original's 36 header bytes, so the magic and version stay valid, and then rewrites
    // the fields that describe the body.
    std::vector<unsigned char> file(original.begin(), original.begin() + 36);
    // Flags 0 go with a body stored as it is; the header test shows the reader accepts this form.
    Put<std::uint32_t>(file, 12, 0);
    // Inflated and stored sizes are equal because nothing is compressed.
    Put<std::uint64_t>(file, 16, body.size());
    Put<std::uint64_t>(file, 24, body.size());
    // crc32(0, nullptr, 0) is zlib's starting value. The checksum covers the stored body bytes, so
    // any damage placed in the body afterwards still passes the checksum and reaches the table
    // reader.
    Put<std::uint32_t>(file, 32, crc32(crc32(0, nullptr, 0), body.data(), body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Builds one small tile per test suite. Every test then reads copies of the written bytes or
// rereads s_path, so no test can spoil another's input.
class ModelContainer : public ::testing::Test {
protected:
    // Generates an OSGB tile set with one level, one child per tile, 8 triangles per file and
    // 4-pixel textures. It reads the first root file and writes it to tile.s3mb, whose bytes all
    // the tests share.
    static void SetUpTestSuite()
    {
        // Allocated here and deleted in TearDownTestSuite, so the folder and its files outlive
        // every test in the suite.
        s_folder = new TempFolder;
        testdata::OsgbTileSetOptions options;
        options.folder = s_folder->path;
        options.depth = 1;
        options.childrenPerTile = 1;
        options.largeTile = false;
        options.trianglesPerFile = 8;
        options.textureSize = 4;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        std::unique_ptr<KxModelNode> model = ReadModel(set.rootFiles[0]);
        ASSERT_TRUE(model);
        s_path = s_folder->path + "/tile.s3mb";
        ASSERT_TRUE(WriteModel(*model, s_path, &error)) << error;
        // s_bytes holds the container exactly as the writer produced it, with a compressed body.
        s_bytes = ReadBytes(s_path);
    }
    static void TearDownTestSuite() { delete s_folder; }

    // Opens bytes as a file; the reader must either accept them or refuse them
    // with a message, never crash.
    bool Accepts(const std::vector<unsigned char>& bytes, std::string* error = nullptr)
    {
        // Every call reuses this path; WriteBytes truncates the file, so only the current bytes
        // are read.
        const std::string path = s_folder->path + "/damaged.s3mb";
        WriteBytes(path, bytes);
        std::string message;
        // The reader is called with the type FT_S3MB and a message out-parameter; a null model
        // counts as a refusal.
        const bool ok = ReadModel(path, FT_S3MB, &message) != nullptr;
        if (!ok) {
            // Any refusal must explain itself, so an empty message fails the test even when the
            // bytes were rightly refused.
            EXPECT_FALSE(message.empty());
        }
        // Callers that want to check the wording of the refusal pass error; the others leave it
        // null.
        if (error)
            *error = message;
        return ok;
    }

    // The temporary folder holding the generated tile set and every file the tests write.
    static TempFolder* s_folder;
    // Path of the container written in SetUpTestSuite.
    static std::string s_path;
    // Bytes of that container; tests damage copies and never change this vector.
    static std::vector<unsigned char> s_bytes;
};
TempFolder* ModelContainer::s_folder = nullptr;
std::string ModelContainer::s_path;
std::vector<unsigned char> ModelContainer::s_bytes;

TEST_F(ModelContainer, HeaderFollowsTheDocumentedLayout)
{
    // The header takes 36 bytes, so a valid file must be longer than that.
    ASSERT_GT(s_bytes.size(), 36u);
    EXPECT_EQ(std::memcmp(s_bytes.data(), "\x89VS3M\r\n\x1a", 8), 0);
    EXPECT_EQ(At<std::uint32_t>(s_bytes, 8), 1u);
    EXPECT_EQ(At<std::uint32_t>(s_bytes, 12), 1u);
    // The stored size at 24 must equal the number of bytes after the header.
    EXPECT_EQ(At<std::uint64_t>(s_bytes, 24), s_bytes.size() - 36);
    // The checksum at 32 covers the stored (compressed) bytes, not the inflated body.
    EXPECT_EQ(At<std::uint32_t>(s_bytes, 32), crc32(crc32(0, nullptr, 0), s_bytes.data() + 36, s_bytes.size() - 36));
    const std::vector<unsigned char> body = InflateBody(s_bytes);
    // The inflated length must match the announced size at 16.
    ASSERT_EQ(body.size(), At<std::uint64_t>(s_bytes, 16));
    // The first table holds the tile's two textures, the first named after the file.
    EXPECT_EQ(At<std::uint32_t>(body, 0), 2u);
    // The texture name is stored as a 32-bit length followed by that many bytes, beginning at body
    // offset 8.
    const std::uint32_t nameLength = At<std::uint32_t>(body, 4);
    EXPECT_EQ(std::string(body.begin() + 8, body.begin() + 8 + nameLength), "Tile_+000_+000.osgb_t000000");
    // An uncompressed body with a correct header reads as well.
    EXPECT_TRUE(Accepts(StoreUncompressed(s_bytes, body)));
}

TEST_F(ModelContainer, RefusesBrokenHeaders)
{
    // Each case overwrites one 32-bit word of the header and names the word the refusal message
    // must mention.
    struct Case {
        const char* what;
        size_t offset;
        std::uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"magic", 1, 0x4d33534f, "magic"},
        {"version", 8, 2, "version"},
        {"flags", 12, 3, "flags"},
        {"stored size", 24, 5, "bytes follow"},
        {"checksum", 32, 0, "checksum"},
    };
    // The "stored size" case writes only the low 32 bits of the 64-bit field at 24, so the
    // announced stored size becomes 5 while far more bytes follow. The "magic" case overwrites
    // bytes 1 to 4 of the 8-byte magic.
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = s_bytes;
        Put<std::uint32_t>(bytes, c.offset, c.value);
        std::string error;
        EXPECT_FALSE(Accepts(bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // An empty file, shorter than any header, must be refused with a message too.
    EXPECT_FALSE(Accepts({}, &error));
}

TEST_F(ModelContainer, RefusesEveryTruncation)
{
    // For a 20000-byte file the step is 50: every one of the first 64 cuts is tried, covering the
    // header byte by byte, and then about 400 cuts spread over the body.
    const size_t step = std::max<size_t>(1, s_bytes.size() / 400);
    for (size_t cut = 0; cut < s_bytes.size(); cut += cut < 64 ? 1 : step)
        EXPECT_FALSE(Accepts(std::vector<unsigned char>(s_bytes.begin(), s_bytes.begin() + cut))) << "cut at " << cut;
}

TEST_F(ModelContainer, RefusesFlippedBytes)
{
    // A fixed seed makes the same 300 damaged files on every run, so a failure can be reproduced
    // from its reported byte.
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<unsigned char> bytes = s_bytes;
        const size_t at = random() % bytes.size();
        // XOR with a value from 1 to 255 always changes the byte, so no copy is left intact by
        // chance.
        bytes[at] ^= static_cast<unsigned char>(1 + random() % 255);
        EXPECT_FALSE(Accepts(bytes)) << "byte " << at;
    }
}

// Damage behind a valid checksum reaches the table reader: every count, index
// and length it meets must be checked before use.
TEST_F(ModelContainer, SurvivesDamagedBodiesBehindAValidChecksum)
{
    // Damage is applied to the inflated body, which StoreUncompressed then wraps with a correct
    // checksum.
    const std::vector<unsigned char> body = InflateBody(s_bytes);
    std::mt19937 random(11);
    int refused = 0;
    for (int i = 0; i < 600; ++i) {
        std::vector<unsigned char> damaged = body;
        // Drawing below size - 4 keeps the 4-byte Put of cases 1 and 2 inside the body.
        const size_t at = random() % (damaged.size() - 4);
        // The three kinds rotate: a flipped byte, a word of all ones (a huge count or index), and
        // a small word from 0 to 63 (a plausible but wrong count).
        switch (i % 3) {
        case 0: damaged[at] ^= static_cast<unsigned char>(1 + random() % 255); break;
        case 1: Put<std::uint32_t>(damaged, at, 0xFFFFFFFFu); break;
        default: Put<std::uint32_t>(damaged, at, static_cast<std::uint32_t>(random() % 64)); break;
        }
        // A copy may be accepted when its damage still reads as a model. Accepts still requires
        // that refusals carry a message and that nothing crashes.
        refused += Accepts(StoreUncompressed(s_bytes, damaged)) ? 0 : 1;
    }
    // At least 100 of the 600 damaged bodies must be refused, so the reader does not simply ignore
    // the body.
    EXPECT_GT(refused, 100);
    // A body cut anywhere is refused too.
    for (size_t cut = 0; cut < body.size(); cut += std::max<size_t>(1, body.size() / 200))
        EXPECT_FALSE(Accepts(StoreUncompressed(s_bytes, std::vector<unsigned char>(body.begin(), body.begin() + cut))));
    // An announced body far beyond what the stored bytes can inflate to is refused before allocation.
    std::vector<unsigned char> huge = s_bytes;
    // 2^31 bytes announced, while the stored bytes stay those of the small tile.
    Put<std::uint64_t>(huge, 16, std::uint64_t(1) << 31);
    std::string error;
    EXPECT_FALSE(Accepts(huge, &error));
    // The message must say the size is impossible, which shows the refusal comes from the size
    // check and not from a failed inflation.
    EXPECT_NE(error.find("impossible"), std::string::npos) << error;
}

// What the reader accepts, the writer can write again: a patch without a stored box takes the box
// of its geodes, and finite matrices can still carry that box past the doubles.
TEST_F(ModelContainer, RefusesMatricesThatMakeAPatchVolumeInfinite)
{
    // The model is read only to learn the values of the patch's box and of its geode's matrix,
    // which are then located in the body as raw doubles.
    std::unique_ptr<KxModelNode> model = ReadModel(s_path);
    ASSERT_TRUE(model);
    KxModelPagedPatch* patch = model->GetPagedLOD(0)->GetPagedPatch(0);
    ASSERT_FALSE(patch->GetGeodes().empty());
    std::vector<unsigned char> body = InflateBody(s_bytes);
    // Returns the offset of the first occurrence of the values' bytes in the body, or body.size()
    // when they do not occur, which is what the ASSERT_LT checks catch.
    const auto find = [&](const std::vector<double>& values) {
        std::vector<unsigned char> pattern(values.size() * sizeof(double));
        std::memcpy(pattern.data(), values.data(), pattern.size());
        return std::search(body.begin(), body.end(), pattern.begin(), pattern.end()) - body.begin();
    };
    // The patch's stored box is cleared ...
    const KxBoundingBox box = patch->GetBoundingBox();
    // The box is searched as six consecutive doubles: min x, y, z, then max x, y, z.
    const size_t boxAt = find({box.GetMin().x, box.GetMin().y, box.GetMin().z, box.GetMax().x, box.GetMax().y, box.GetMax().z});
    ASSERT_LT(boxAt, body.size());
    // The byte before the box must be 1. Setting it to 0 and zeroing the six doubles leaves the
    // patch without a stored box, so the reader has to take the box of its geodes.
    ASSERT_EQ(body[boxAt - 1], 1);
    body[boxAt - 1] = 0;
    std::fill(body.begin() + boxAt, body.begin() + boxAt + 6 * sizeof(double), 0);
    // ... and its geode is scaled by the largest finite factor.
    const KxMatrix4d& position = patch->GetGeodes()[0]->GetPosition();
    std::vector<double> matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.push_back(position[r][c]);
    const size_t matrixAt = find(matrix);
    ASSERT_LT(matrixAt, body.size());
    // Entries 0, 5 and 10 are the diagonal of the 4 × 4 matrix stored row by row. Each is set to
    // 1e308, which is finite, but a coordinate of 2 scaled by it gives 2e308, past the largest
    // double of about 1.8e308, so the derived box becomes infinite.
    for (int k : {0, 5, 10})
        Put<double>(body, matrixAt + k * sizeof(double), 1e308);

    std::string error;
    EXPECT_FALSE(Accepts(StoreUncompressed(s_bytes, body), &error));
    // The refusal must name the non-finite value, so it cannot come from an unrelated check.
    EXPECT_NE(error.find("not finite"), std::string::npos) << error;
}

// A per-vertex array one element short of the vertices: the rest of the body
// stays consistent, so only the length check can refuse it.
TEST_F(ModelContainer, RefusesVertexArraysShortOfTheVertices)
{
    std::unique_ptr<KxModelNode> model = ReadModel(s_path);
    ASSERT_TRUE(model);
    // The normals and texture coordinates of the first skeleton of the first geode.
    const KxVertexDataPackage& v =
        AllGeodes(*model)[0]->GetEMapPack().m_mapSkeleton.begin()->second->GetRenderDataPack().m_VertexDataPackage;
    struct Case {
        const char* what;
        // A reference into the model's arrays, so the cases stay valid only while model lives.
        const std::vector<float>& values;
        unsigned short dimension;
    };
    const Case cases[] = {
        {"normal", v.m_Normals, v.m_nNormalDimension},
        {"texture coordinate", v.m_TexCoords[0], v.m_TexCoordDimension[0]},
    };
    const std::vector<unsigned char> original = InflateBody(s_bytes);
    for (const Case& c : cases) {
        // Precondition: the array holds exactly vertex count × dimension floats; for example, 10
        // vertices with 3-float normals give 30 floats.
        ASSERT_EQ(c.values.size(), size_t(v.GetVertexCount()) * c.dimension) << c.what;
        // The body is expected to store the array as a 32-bit element count followed by the
        // floats, so this pattern locates the array in the body.
        std::vector<unsigned char> pattern(sizeof(std::uint32_t) + c.values.size() * sizeof(float));
        Put<std::uint32_t>(pattern, 0, static_cast<std::uint32_t>(c.values.size()));
        std::memcpy(pattern.data() + sizeof(std::uint32_t), c.values.data(), c.values.size() * sizeof(float));
        std::vector<unsigned char> body = original;
        const size_t at = std::search(body.begin(), body.end(), pattern.begin(), pattern.end()) - body.begin();
        ASSERT_LT(at, body.size()) << c.what;
        // The count drops by one vertex's worth; for the example above it goes from 30 to 27.
        Put<std::uint32_t>(body, at, static_cast<std::uint32_t>(c.values.size() - c.dimension));
        const size_t end = at + pattern.size();
        // Removing the last vertex's floats keeps the count and the bytes in agreement, and
        // everything after the array stays in place. Only the comparison with the vertex count is
        // left to notice the problem.
        body.erase(body.begin() + (end - c.dimension * sizeof(float)), body.begin() + end);
        std::string error;
        EXPECT_FALSE(Accepts(StoreUncompressed(s_bytes, body), &error)) << c.what;
        // The message must name the array that does not match.
        EXPECT_NE(error.find(std::string("the ") + c.what + " array does not match"), std::string::npos) << error;
    }
}

// Each case spoils a freshly read model in one way that a later read would refuse. The write must
// fail, give a message, and leave no file behind.
TEST_F(ModelContainer, WriterRefusesWhatItCouldNotReadBack)
{
    struct Case {
        const char* what;
        // Receives the model and its first geode's first skeleton, so a case can spoil either the
        // tree or the mesh.
        void (*spoil)(KxModelNode&, KxModelSkeleton&);
    };
    const Case cases[] = {
        {"NaN position", [](KxModelNode&, KxModelSkeleton& s) {
             // Vertices are stored 3 floats each, so index 4 is the y of the second vertex.
             s.GetRenderDataPack().m_VertexDataPackage.m_Vertices[4] = std::nanf("");
         }},
        {"infinite geode position", [](KxModelNode& n, KxModelSkeleton&) {
             KxMatrix4d m;
             // A single infinite entry is enough to make the geode's matrix non-finite.
             m[3][0] = INFINITY;
             AllGeodes(n)[0]->SetPosition(m);
         }},
        {"index past the vertices", [](KxModelNode&, KxModelSkeleton& s) {
             // An index of one million, far past the vertices of an 8-triangle tile.
             s.GetRenderDataPack().m_arrIndexPackage[0].m_Indexes[0] = 1000000;
         }},
        {"partial vertex", [](KxModelNode&, KxModelSkeleton& s) {
             // One extra float leaves the position array no longer a multiple of 3.
             s.GetRenderDataPack().m_VertexDataPackage.m_Vertices.push_back(1.0f);
         }},
        {"texture pixels short of its size", [](KxModelNode& n, KxModelSkeleton&) {
             KxModelEntityMap<KxModelTexture> textures;
             n.GetMapTextureData(textures);
             // Removes one byte from the first texture's pixels, so they fall short of width ×
             // height × bytes per pixel.
             textures.begin()->second->GetTextureData()->m_Pixels.pop_back();
         }},
        {"normals short of the vertices", [](KxModelNode&, KxModelSkeleton& s) {
             KxVertexDataPackage& v = s.GetRenderDataPack().m_VertexDataPackage;
             // Normals for one vertex fewer than the mesh has.
             v.m_Normals.resize(size_t(v.GetVertexCount() - 1) * v.m_nNormalDimension);
         }},
        {"colours short of the vertices", [](KxModelNode&, KxModelSkeleton& s) {
             KxVertexDataPackage& v = s.GetRenderDataPack().m_VertexDataPackage;
             // One colour per vertex, but one vertex short.
             v.m_VertexColor.assign(v.GetVertexCount() - 1, 0xFFFFFFFFu);
         }},
        {"ids short of the vertices", [](KxModelNode&, KxModelSkeleton& s) {
             KxVertexDataPackage& v = s.GetRenderDataPack().m_VertexDataPackage;
             v.m_SecondVertexColor.assign(v.GetVertexCount() - 1, 0u);
         }},
        {"texture coordinates short of the vertices", [](KxModelNode&, KxModelSkeleton& s) {
             KxVertexDataPackage& v = s.GetRenderDataPack().m_VertexDataPackage;
             // The fourth texture coordinate channel is filled for all vertices but one.
             v.m_TexCoords[3].assign(size_t(v.GetVertexCount() - 1) * v.m_TexCoordDimension[3], 0.5f);
         }},
        {"cyclic links", [](KxModelNode& n, KxModelSkeleton&) {
             KxModelPagedPatch* patch = n.GetPagedLOD(0)->GetPagedPatch(0);
             // The patch's first child adds the patch itself as a child, which closes a cycle in
             // the tree. The tile was built with one child per tile, so the child exists.
             patch->GetChildren()[0]->AddChild(patch);
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KxModelNode> model = ReadModel(s_path);
        ASSERT_TRUE(model);
        // Textures are decoded before spoiling, so every case works on the same decoded form of
        // the model.
        DecodeTextures(*model);
        KxSharedPtr<KxModelSkeleton> skeleton = AllGeodes(*model)[0]->GetEMapPack().m_mapSkeleton.begin()->second;
        c.spoil(*model, *skeleton);
        // Every case writes to the same path. Because a failed write must leave no file, the
        // existence check also holds for the cases that come after it.
        const std::string path = s_folder->path + "/spoilt.s3mb";
        std::string error;
        EXPECT_FALSE(WriteModel(*model, path, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
}

// The geodes of every patch of the tree, parents before children.
void AddPatchGeodes(KxModelPagedPatch* patch, std::vector<KxModelGeode*>& geodes)
{
    for (KxModelGeode* geode : patch->GetGeodes())
        geodes.push_back(geode);
    for (KxModelPagedPatch* child : patch->GetChildren())
        AddPatchGeodes(child, geodes);
}
// Collects only the geodes reached through the paged LODs and their patches, in LOD order.
std::vector<KxModelGeode*> PatchGeodes(KxModelNode& node)
{
    std::vector<KxModelGeode*> geodes;
    for (KxModelPagedLOD* lod : node.GetPagedLODs())
        for (KxModelPagedPatch* patch : lod->GetPatches())
            AddPatchGeodes(patch, geodes);
    return geodes;
}

// Two geodes each bring their own material and texture under the same names;
// both survive the file, each still reached from its own skeleton.
TEST_F(ModelContainer, MaterialsAndTexturesSharingANameKeepTheirOwnContent)
{
    std::unique_ptr<KxModelNode> model = ReadModel(s_path);
    ASSERT_TRUE(model);
    std::vector<KxModelGeode*> geodes = PatchGeodes(*model);
    ASSERT_FALSE(geodes.empty());
    // A second geode beside the first, with a copy of its mesh.
    auto second = new KxModelGeode;
    const KxSharedPtr<KxModelSkeleton>& first = geodes[0]->GetEMapPack().m_mapSkeleton.begin()->second;
    // The copy gets its own skeleton object under the key "copy", so changing it later does not
    // touch the first geode's mesh.
    second->GetEMapPack().m_mapSkeleton[u"copy"] = KxSharedPtr<KxModelSkeleton>(new KxModelSkeleton(*first));
    model->GetPagedLOD(0)->GetPagedPatch(0)->AddGeode(second);
    // Collected again so that the new geode is included.
    geodes = PatchGeodes(*model);
    ASSERT_GE(geodes.size(), 2u);
    // Two distinct reds, so after reading back each skeleton can be matched to its own material
    // and texture.
    const unsigned char reds[2] = {40, 220};
    for (int i = 0; i < 2; ++i) {
        KxModelEMapPack& pack = geodes[i]->GetEMapPack();
        KxSharedPtr<KxModelSkeleton> skeleton = pack.m_mapSkeleton.begin()->second;
        // Distinct skeleton names are the only way to tell the two meshes apart after the round
        // trip.
        skeleton->SetName(NerqUnicodeString().FromStd("skeleton" + std::to_string(i)));
        skeleton->SetMaterialName(u"shared");
        // Both geodes get a material named "shared" that points at a texture named "shared.png",
        // but with different content: the diffuse red and a single pixel of that red.
        KxSharedPtr<KxModelMaterial> material(new KxModelMaterial(u"shared"));
        material->FirstPass().m_Diffuse.r = reds[i] / 255.0;
        material->SetTextureName({u"shared.png"});
        auto pixels = new KxTextureData;
        pixels->m_nWidth = 1;
        pixels->m_nHeight = 1;
        pixels->m_enFormat = PF_RGB8;
        // One RGB8 pixel is three bytes.
        pixels->m_Pixels = {reds[i], 0, 0};
        pack.m_mapMaterial.clear();
        pack.m_mapMaterial[u"shared"] = material;
        pack.m_mapTexture.clear();
        pack.m_mapTexture[u"shared.png"] = KxSharedPtr<KxModelTexture>(new KxModelTexture(u"shared.png", pixels));
    }
    const std::string path = s_folder->path + "/shared-names.s3mb";
    std::string error;
    ASSERT_TRUE(WriteModel(*model, path, &error)) << error;
    std::unique_ptr<KxModelNode> back = ReadModel(path);
    ASSERT_TRUE(back);
    // Counts, per skeleton name, how many times a skeleton with correct content was found.
    std::map<std::string, unsigned> seen;
    for (KxModelGeode* geode : PatchGeodes(*back)) {
        const KxModelEMapPack& pack = geode->GetEMapPack();
        for (const auto& [name, skeleton] : pack.m_mapSkeleton) {
            const std::string key = skeleton->GetName().ToStd();
            // Skeletons the tile brought with it are skipped.
            if (key != "skeleton0" && key != "skeleton1")
                continue;
            // The comparison gives false or true, used as index 0 or 1 into reds.
            const unsigned char red = reds[key == "skeleton1"];
            auto material = pack.m_mapMaterial.find(skeleton->GetMaterialName());
            ASSERT_NE(material, pack.m_mapMaterial.end()) << key;
            // The diffuse red was stored as red / 255; for skeleton0 that is 40 / 255 ≈ 0.157.
            EXPECT_NEAR(material->second->FirstPass().m_Diffuse.r, red / 255.0, 1e-9) << key;
            const std::vector<NerqUnicodeString> textures = material->second->GetTextureNames();
            ASSERT_EQ(textures.size(), 1u) << key;
            auto texture = pack.m_mapTexture.find(textures[0]);
            ASSERT_NE(texture, pack.m_mapTexture.end()) << key;
            // The texture may arrive encoded, so its pixels are decoded before the red byte is
            // compared.
            const KxTextureData decoded = DecodedPixels(*texture->second->GetTextureData());
            ASSERT_FALSE(decoded.m_Pixels.empty()) << key;
            EXPECT_EQ(decoded.m_Pixels[0], red) << key;
            ++seen[key];
        }
    }
    // Both renamed skeletons must have been found with their own content; how often each one
    // appears is not checked.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ModelContainer, BlueFirstTexturesAreStoredInTheProgramsOrder)
{
    std::unique_ptr<KxModelNode> model = ReadModel(s_path);
    ASSERT_TRUE(model);
    DecodeTextures(*model);
    KxModelEntityMap<KxModelTexture> textures;
    model->GetMapTextureData(textures);
    // The first texture of the model; the test requires it to be RGB8.
    KxTextureData* data = textures.begin()->second->GetTextureData();
    ASSERT_EQ(data->m_enFormat, PF_RGB8);
    std::vector<unsigned char> expected = data->m_Pixels;
    // Swaps the first and third byte of each pixel, so (10, 20, 30) becomes (30, 20, 10). In BGR
    // order that is the same colour, and this relies on a pixel array that is a multiple of 3
    // long.
    for (size_t p = 0; p < data->m_Pixels.size(); p += 3)
        std::swap(data->m_Pixels[p], data->m_Pixels[p + 2]);
    data->m_enFormat = PF_BGR8;
    const std::string path = s_folder->path + "/bgr.s3mb";
    ASSERT_TRUE(WriteModel(*model, path));
    std::unique_ptr<KxModelNode> reread = ReadModel(path);
    ASSERT_TRUE(reread);
    textures.clear();
    reread->GetMapTextureData(textures);
    // The writer stores the pixels in RGB order, so the reread texture is RGB8 with the original
    // bytes.
    EXPECT_EQ(textures.begin()->second->GetTextureData()->m_enFormat, PF_RGB8);
    EXPECT_EQ(DecodedPixels(*textures.begin()->second->GetTextureData()).m_Pixels, expected);
}

TEST_F(ModelContainer, TypeComesFromTheMagicNotTheExtension)
{
    const std::string renamed = s_folder->path + "/tile.s3m";
    // The same bytes under the .s3m extension still read, so the extension does not decide the
    // type.
    std::filesystem::copy_file(s_path, renamed, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(ReadModel(renamed));
    // An OSGB file named .s3mb is refused by its content.
    std::string error;
    const std::string osgb = s_folder->path + "/Data/Tile_+000_+000/Tile_+000_+000.osgb";
    const std::string misnamed = s_folder->path + "/misnamed.s3mb";
    std::filesystem::copy_file(osgb, misnamed, std::filesystem::copy_options::overwrite_existing);
    // Type 0 is passed, so the reader has to judge the file by its content; an OSGB file must fail
    // on the magic.
    EXPECT_FALSE(ReadModel(misnamed, 0, &error));
    EXPECT_NE(error.find("magic"), std::string::npos) << error;
    // A missing file is refused with a message that names the file.
    EXPECT_FALSE(ReadModel(s_folder->path + "/missing.s3mb", 0, &error));
    EXPECT_NE(error.find("missing.s3mb"), std::string::npos) << error;
}

} // namespace
