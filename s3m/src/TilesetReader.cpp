// tileset.json, and the tilesets it names, into the tool's tile trees.
//
// Every tile with b3dm or pnts content becomes a GLTFTreeNode. A node's
// transform is its tile's "transform" times those of the tiles above it that
// made no node of their own (content-less tiles, tiles naming a tileset), up
// to its parent node: multiplied from a node up to its root, the transforms
// place the content in the top tileset's frame. A node without a parent node
// (a root tile) carries every transform above it.
#include <s3m/S3MBTool.h>

#include <s3m/TileVolumes.h>

#include <gltf/JsonRead.h>
#include <math/KxMathEngine.h>
#include <stream/KxFile.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Tileset files nested in one another, and tiles below one another: real
// tilesets stay far below both, a hostile one is cut off there.
constexpr int kMaxTilesetDepth = 32;
constexpr int kMaxTileDepth = 256;

using rapidjson::Value;

bool ReadWholeFile(const NerqUnicodeString& path, std::string& bytes)
{
    std::ifstream in(path.ToStd(), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadNumbers(const Value* array, double* out, std::size_t count)
{
    if (GLTF::jsonArraySize(array) < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<double> v = GLTF::jsonNumber(GLTF::jsonElement(array, i));
        if (!v)
            return false;
        out[i] = *v;
    }
    return true;
}

bool EndsWithNoCase(const NerqUnicodeString& ext, const char* wanted)
{
    return ext.CompareNoCase(wanted) == 0;
}

// Why content that is neither b3dm, pnts nor a tileset is not converted.
std::string UnreadKind(const NerqUnicodeString& ext)
{
    if (EndsWithNoCase(ext, ".i3dm"))
        return "instanced tiles are not converted";
    if (EndsWithNoCase(ext, ".cmpt"))
        return "composite tiles are not converted";
    if (EndsWithNoCase(ext, ".glb") || EndsWithNoCase(ext, ".gltf"))
        return "glTF content outside a b3dm is not converted";
    return "content of this kind is not converted";
}

class TilesetReader
{
public:
    TilesetReader(S3MBTool& tool, const NerqUnicodeString& topFolder) : mTool(tool), mTopFolder(topFolder) {}

    bool ReadFile(const NerqUnicodeString& path, GLTFTreeNode* parent, int level, const KxMatrix4d& pending,
                  const KxMatrix4d& above, int tilesetDepth)
    {
        const std::string name = path.ToStd();
        if (tilesetDepth > kMaxTilesetDepth)
            return Refuse(name + ": tilesets nested deeper than " + std::to_string(kMaxTilesetDepth) + " levels");
        if (mOpen.count(path) != 0)
            return Refuse(name + ": names itself through its nested tilesets (a cycle)");
        // A named pipe would block the read until some writer came.
        if (KxFile::IsNoRegularFile(path))
            return Refuse(name + ": is no regular file");
        std::string bytes;
        if (!ReadWholeFile(path, bytes))
            return Refuse(name + ": cannot be read");
        rapidjson::Document doc;
        std::string error;
        if (!GLTF::parseJson(bytes.data(), bytes.size(), doc, error))
            return Refuse(name + ": not JSON (" + error + ")");
        const Value* root = GLTF::jsonMember(&doc, "root");
        if (root == nullptr || !root->IsObject())
            return Refuse(name + ": holds no \"root\" tile");
        if (tilesetDepth == 0) {
            ReadProperties(GLTF::jsonMember(&doc, "properties"));
            ReadUpAxis(GLTF::jsonMember(GLTF::jsonMember(&doc, "asset"), "gltfUpAxis"), name);
        }
        mOpen.insert(path);
        ReadTile(*root, KxFile::GetDir(path), parent, level, pending, above, tilesetDepth, 0, tilesetDepth == 0, false);
        mOpen.erase(path);
        return true;
    }

private:
    bool Refuse(const std::string& why)
    {
        mTool.mResult.AddProblem(why);
        return false;
    }

    // The axis that the glTF content of the tileset takes as up: "Y" when
    // not given, as glTF itself says.
    void ReadUpAxis(const Value* axis, const std::string& where)
    {
        mTool.mTilesetUpAxis = 1;
        if (axis == nullptr)
            return;
        const std::optional<std::string> text = GLTF::jsonString(axis);
        const std::string names = "XYZ";
        if (text && text->size() == 1 && names.find(char(std::toupper(text->front()))) != std::string::npos)
            mTool.mTilesetUpAxis = static_cast<std::int32_t>(names.find(char(std::toupper(text->front()))));
        else
            mTool.mResult.AddProblem(where + ": \"gltfUpAxis\" is not X, Y or Z; Y is used");
    }

    void ReadProperties(const Value* properties)
    {
        if (properties == nullptr || !properties->IsObject() || properties->MemberCount() == 0)
            return;
        KxVector3d pmin, pmax;
        auto range = [&](const char* key, double& lo, double& hi, double& middle) {
            const Value* r = GLTF::jsonMember(properties, key);
            const std::optional<double> a = GLTF::jsonNumber(GLTF::jsonMember(r, "minimum"));
            const std::optional<double> b = GLTF::jsonNumber(GLTF::jsonMember(r, "maximum"));
            if (!a || !b)
                return;
            lo = *a * 57.29577951308232;
            hi = *b * 57.29577951308232;
            middle = (lo + hi) / 2;
        };
        range("Latitude", pmin.y, pmax.y, mTool.mPosition.y);
        range("Longitude", pmin.x, pmax.x, mTool.mPosition.x);
        const double degree = 0.017453292519943295;
        const KxVector3d a = KxMathEngine::SphericalToCartesian(pmin.x * degree, pmin.y * degree, pmin.z + 6378137);
        const KxVector3d b = KxMathEngine::SphericalToCartesian(pmax.x * degree, pmax.y * degree, pmax.z + 6378137);
        KxBoundingBox box(a, a);
        box.Merge(b);
        mTool.mBoundingSphere = KxBoundingSphere(box);
    }

    // The tile's sphere in its own frame; tileToEarth carries it into the
    // top tileset's frame (a "region" is given there).
    KxBoundingSphere ReadVolume(const Value& tile, const KxMatrix4d& tileToEarth, const std::string& where)
    {
        const Value* volume = GLTF::jsonMember(&tile, "boundingVolume");
        double n[12];
        if (ReadNumbers(GLTF::jsonMember(volume, "sphere"), n, 4) && n[3] >= 0)
            return KxBoundingSphere(KxVector3d(n[0], n[1], n[2]), n[3]);
        if (ReadNumbers(GLTF::jsonMember(volume, "box"), n, 12))
            return BoxVolumeToSphere(n);
        if (ReadNumbers(GLTF::jsonMember(volume, "region"), n, 6)) {
            const KxBoundingSphere s = RegionVolumeToSphere(n, tileToEarth);
            if (!s.IsValid())
                mTool.mResult.AddProblem(where + ": the tile's transform cannot be inverted; its region is left out");
            return s;
        }
        return KxBoundingSphere();
    }

    // One tile and its subtree. pending holds the transforms of the tiles
    // between this one and its parent node, above those of every tile above
    // it; topRoot marks the top tileset's root, whose "refine" and
    // "transform" the tool keeps.
    void ReadTile(const Value& tile, const NerqUnicodeString& folder, GLTFTreeNode* parent, int level,
                  const KxMatrix4d& pending, const KxMatrix4d& above, int tilesetDepth, int tileDepth, bool topRoot,
                  bool detached)
    {
        if (!tile.IsObject())
            return;
        const std::string where = folder.ToStd();
        if (tileDepth > kMaxTileDepth) {
            Refuse(where + ": tiles nested deeper than " + std::to_string(kMaxTileDepth) + " levels are left out");
            return;
        }
        KxMatrix4d own;
        double t[16];
        if (ReadNumbers(GLTF::jsonMember(&tile, "transform"), t, 16))
            own = KxMatrix4d(t);
        const KxMatrix4d chain = own * pending;
        const KxMatrix4d full = own * above;
        if (topRoot) {
            const std::optional<std::string> refine = GLTF::jsonString(GLTF::jsonMember(&tile, "refine"));
            mTool.mRefineAdd = refine && NerqUnicodeString().FromStd(*refine).CompareNoCase("ADD") == 0;
            mTool.mRootTransform = own;
        }

        GLTFTreeNode* node = nullptr;
        const Value* content = GLTF::jsonMember(&tile, "content");
        std::optional<std::string> uri = GLTF::jsonString(GLTF::jsonMember(content, "uri"));
        if (!uri)
            uri = GLTF::jsonString(GLTF::jsonMember(content, "url"));
        if (uri && !uri->empty()) {
            const std::string text = uri->substr(0, uri->find('?'));
            NerqUnicodeString resolved;
            const bool inside = KxFile::ResolveInFolder(mTopFolder, KxFile::GetAbsolutePath(folder, NerqUnicodeString().FromStd(text)), resolved);
            const NerqUnicodeString ext = KxFile::GetExt(resolved);
            if (!inside) {
                mTool.mResult.AddFailure(text + ": content outside the tileset's folder is refused");
            } else if (EndsWithNoCase(ext, ".json")) {
                // The nested tileset takes this tile's place.
                ReadFile(resolved, parent, level, chain, full, tilesetDepth + 1);
            } else if (EndsWithNoCase(ext, ".b3dm") || EndsWithNoCase(ext, ".pnts")) {
                if (EndsWithNoCase(ext, ".pnts"))
                    mTool.mIsPointCloud = true;
                node = new GLTFTreeNode;
                node->name = resolved;
                node->level = static_cast<std::uint32_t>(level);
                node->transform = parent != nullptr ? chain : full;
                node->sphere = ReadVolume(tile, full, text);
                if (const std::optional<double> e = GLTF::jsonNumber(GLTF::jsonMember(&tile, "geometricError")))
                    node->geometricError = *e;
                mTool.mMaxLevel = std::max(mTool.mMaxLevel, level);
                ++mTool.mTileCount;
                if (parent != nullptr)
                    parent->children.Add(node);
                else
                    mTool.mRootTiles.push_back(node);
            } else {
                mTool.mResult.AddFailure(text + ": " + UnreadKind(ext));
            }
        }

        const Value* children = GLTF::jsonMember(&tile, "children");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(children); ++i) {
            // The children of a tile that made no node become root tiles; below
            // a second such tile the levels count again from 0.
            const bool nextDetached = node == nullptr && (detached || !IsRootCall(tileDepth, detached));
            const int childLevel = node == nullptr && detached ? 0 : level + 1;
            ReadTile(*GLTF::jsonElement(children, i), folder, node, childLevel, KxMatrix4d(), full, tilesetDepth,
                     tileDepth + 1, false, nextDetached);
        }
    }

    static bool IsRootCall(int tileDepth, bool detached) { return tileDepth == 0 && !detached; }

    S3MBTool& mTool;
    NerqUnicodeString mTopFolder;
    std::set<NerqUnicodeString> mOpen;
};

} // namespace

bool S3MBTool::ReadTileset(const NerqUnicodeString& path, GLTFTreeNode* parent, int level)
{
    const NerqUnicodeString absolute = KxFile::GetAbsolutePath(NerqUnicodeString(), path);
    TilesetReader reader(*this, KxFile::GetDir(absolute));
    return reader.ReadFile(absolute, parent, level, KxMatrix4d(), KxMatrix4d(), 0);
}
