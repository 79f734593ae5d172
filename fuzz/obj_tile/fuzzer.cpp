// An OBJ tile with its .mtl, read from memory: the input up to its first NUL byte
// is the tile, the rest the .mtl that every "mtllib" gets; a texture named ".png"
// or ".jpg" is a small image of that kind. Whatever the reader accepts must
// point only at vertices it holds and be writable as a container.
#include "ModelContainer.h"
#include "ObjTileReader.h"

#include <fileparser/KxImageOperator.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The tile's files held in memory, found by the same resolution as on disk.
class MemoryFiles : public ObjTileFiles {
public:
    explicit MemoryFiles(std::string mtl) : m_Mtl(std::move(mtl)) {}

    bool Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error) override
    {
        const std::string path = ResolveObjTileName("/set/tiles", "/set", name);
        if (path.empty()) {
            error = "\"" + name + "\" lies outside the tile set";
            return false;
        }
        if (EndsWith(path, ".mtl")) {
            bytes.assign(m_Mtl.begin(), m_Mtl.end());
            return true;
        }
        static const std::vector<unsigned char> png = Image(false), jpeg = Image(true);
        if (EndsWith(path, ".png") || EndsWith(path, ".jpg")) {
            bytes = EndsWith(path, ".png") ? png : jpeg;
            return true;
        }
        error = path + " cannot be read";
        return false;
    }

private:
    static bool EndsWith(const std::string& text, const char* end)
    {
        const std::size_t n = std::strlen(end);
        return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
    }

    static std::vector<unsigned char> Image(bool jpeg)
    {
        KxTextureData data;
        data.m_nWidth = data.m_nHeight = 2;
        data.m_enFormat = PF_RGB8;
        data.m_Pixels.assign(12, 200);
        return jpeg ? KxImageOperator::EncodeJpeg(data) : KxImageOperator::EncodePng(data);
    }

    std::string m_Mtl;
};

void CheckIndices(KxModelNode& node)
{
    for (KxModelPagedLOD* lod : node.GetPagedLODs())
        for (KxModelGeode* geode : lod->GetGeodes())
            for (auto& [name, skeleton] : geode->GetEMapPack().m_mapSkeleton) {
                const KxRenderDataPackage& data = skeleton->GetRenderDataPack();
                const unsigned count = data.m_VertexDataPackage.GetVertexCount();
                for (const KxIndexPackage& package : data.m_arrIndexPackage)
                    for (unsigned index : package.m_Indexes)
                        if (index >= count) {
                            std::fprintf(stderr, "index %u past %u vertices\n", index, count);
                            std::abort();
                        }
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t objSize = std::find(text, text + size, '\0') - text;
    MemoryFiles files(objSize < size ? std::string(text + objSize + 1, size - objSize - 1) : std::string());
    KxModelNode node;
    std::string error;
    if (!ReadObjTile(text, objSize, "tile.obj", files, node, error))
        return 0;
    CheckIndices(node);
    std::vector<unsigned char> file;
    if (!WriteModelContainer(node, file, error)) {
        std::fprintf(stderr, "the reader accepted a tile the writer refuses: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
