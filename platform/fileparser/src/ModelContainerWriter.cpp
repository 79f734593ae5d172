/*
 * Serialises a model node into one compressed container file, and recognises such files by their
 * leading magic bytes. Writer first walks the node's data patches and paged LODs into Tables,
 * which gives each patch, geode and skeleton an index in the order met and each material and
 * texture a unique written name, then rejects patch child links that form a cycle. It then writes
 * textures, materials, skeletons, geodes, patches, LODs and the root patch list into one byte
 * stream: later sections refer to earlier ones by written name or index, and patches refer to
 * other patches by index. Problems found along the way are kept as the first error while writing
 * goes on, and only an error-free stream is deflated and given a header with sizes and a CRC.
 */
#include "ModelContainer.h"

#include "ByteStream.h"
#include "ModelContainerFormat.h"

#include <fileparser/KxImageOperator.h>

#include <zlib.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace container;

// Materials or textures in the order met, each under the name it is written
// with. An entity keeps its own name unless an earlier, different one took it;
// it then becomes "<name>_<k>" with the smallest free k, so neither is lost and
// the same tree always gives the same names.
template <typename T>
struct NamedTable {
    std::vector<KxSharedPtr<T>> entries;
    // Keyed by the entity's address, so one shared entity met through several packs is counted
    // once; used holds every written name so that clashes can be tested.
    std::map<const T*, NerqUnicodeString> names;
    std::set<NerqUnicodeString> used;

    // False when the entity was met before.
    bool Add(const KxSharedPtr<T>& entity)
    {
        if (names.count(entity.get()))
            return false;
        NerqUnicodeString name = entity->GetName();
        // Suffixes are built from the entity's own name, not from the last try: with "wood" and
        // "wood_2" taken, a third "wood" tries "wood_2" and then gets "wood_3".
        for (int k = 2; used.count(name); ++k)
            name = NerqUnicodeString().FromStd(entity->GetName().ToStd() + "_" + std::to_string(k));
        used.insert(name);
        entries.push_back(entity);
        names.emplace(entity.get(), name);
        return true;
    }
};

// Indices of everything the node reaches, in the order the tables are written.
struct Tables {
    // Patches in the order first met; patchIndex maps each one to its position here, and the same
    // holds for geodes and skeletons below.
    std::vector<KxModelPagedPatch*> patches;
    std::map<const KxModelPagedPatch*, std::uint32_t> patchIndex;
    std::vector<const KxModelGeode*> geodes;
    std::map<const KxModelGeode*, std::uint32_t> geodeIndex;
    std::vector<KxSharedPtr<KxModelSkeleton>> skeletons;
    std::map<const KxModelSkeleton*, std::uint32_t> skeletonIndex;
    NamedTable<KxModelMaterial> materials;
    NamedTable<KxModelTexture> textures;
    // The geode pack a skeleton or material was first met in: the names it
    // gives resolve there.
    std::map<const KxModelSkeleton*, const KxModelEMapPack*> skeletonPack;
    std::map<const KxModelMaterial*, const KxModelEMapPack*> materialPack;

    // The written name of what pack holds under name; the name itself when
    // the pack holds nothing under it.
    template <typename T>
    static NerqUnicodeString WrittenName(const NamedTable<T>& table,
                                         const std::map<NerqUnicodeString, KxSharedPtr<T>>& pack,
                                         const NerqUnicodeString& name)
    {
        // A null entry is treated like no entry. A non-null entry is always in table, because
        // AddGeode added every non-null entry of each pack recorded in skeletonPack and
        // materialPack.
        auto found = pack.find(name);
        return found != pack.end() && found->second ? table.names.at(found->second.get()) : name;
    }

    // Records the patch before visiting its geodes and children, depth first. A patch met again,
    // even through a child link back to an ancestor, returns its index at once, so the walk ends;
    // cycles are detected afterwards in Write.
    std::uint32_t AddPatch(KxModelPagedPatch* patch)
    {
        auto found = patchIndex.find(patch);
        if (found != patchIndex.end())
            return found->second;
        const auto index = static_cast<std::uint32_t>(patches.size());
        patchIndex[patch] = index;
        patches.push_back(patch);
        for (KxModelGeode* geode : patch->GetGeodes())
            AddGeode(geode);
        for (KxModelPagedPatch* child : patch->GetChildren())
            if (child)
                AddPatch(child);
        return index;
    }

    void AddGeode(const KxModelGeode* geode)
    {
        // Null and already-seen geodes are skipped. Every non-null skeleton, material and texture
        // in the pack enters the tables here, which is what lets the writers look them up with
        // at() later.
        if (!geode || geodeIndex.count(geode))
            return;
        geodeIndex[geode] = static_cast<std::uint32_t>(geodes.size());
        geodes.push_back(geode);
        const KxModelEMapPack& pack = geode->GetEMapPack();
        for (const auto& [name, skeleton] : pack.m_mapSkeleton)
            if (skeleton && !skeletonIndex.count(skeleton.get())) {
                skeletonIndex[skeleton.get()] = static_cast<std::uint32_t>(skeletons.size());
                skeletons.push_back(skeleton);
                // Only the first pack is recorded, since this branch runs once per skeleton.
                skeletonPack[skeleton.get()] = &pack;
            }
        for (const auto& [name, material] : pack.m_mapMaterial)
            if (material && materials.Add(material))
                materialPack[material.get()] = &pack;
        for (const auto& [name, texture] : pack.m_mapTexture)
            if (texture)
                textures.Add(texture);
    }
};

class Writer {
public:
    // file is assigned only in Pack, so it stays untouched when the walk or the stream reports an
    // error.
    bool Write(KxModelNode& node, std::vector<unsigned char>& file, std::string& error)
    {
        Tables t;
        // Root patches are added before LOD patches, so they take the lowest indices.
        for (KxModelPagedPatch* patch : node.GetDataPatches(-1))
            if (patch)
                t.AddPatch(patch);
        const std::vector<KxModelPagedLOD*> lods = node.GetPagedLODs();
        for (KxModelPagedLOD* lod : lods)
            for (KxModelPagedPatch* patch : lod->GetPatches())
                if (patch)
                    t.AddPatch(patch);

        // children[i] holds the indices of patch i's non-null children; at() cannot throw because
        // AddPatch visited every such child.
        std::vector<std::vector<std::uint32_t>> children(t.patches.size());
        for (size_t i = 0; i < t.patches.size(); ++i)
            for (KxModelPagedPatch* child : t.patches[i]->GetChildren())
                if (child)
                    children[i].push_back(t.patchIndex.at(child));
        if (HasCycle(children)) {
            error = "the child links of the patches form a cycle";
            return false;
        }
        // Materials name textures, skeletons name materials, geodes index skeletons and patches
        // index geodes, so each section follows what it refers to.
        WriteTextures(t);
        WriteMaterials(t);
        WriteSkeletons(t);
        WriteGeodes(t);
        WritePatches(t);
        // Each LOD is written as its range mode, its sphere and the indices of its patches.
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(lods.size()));
        for (KxModelPagedLOD* lod : lods) {
            m_Out.Put<std::uint32_t>(lod->GetRangeMode());
            PutSphere(lod->GetBoudingSphere());
            PutPatchList(t, lod->GetPatches());
        }
        PutPatchList(t, node.GetDataPatches(-1));
        // Any refusal recorded while writing discards the whole stream here, before anything is
        // compressed.
        if (!m_strError.empty()) {
            error = m_strError;
            return false;
        }
        return Pack(file, error);
    }

private:
    // Keeps only the first problem. Writing goes on so that callers need no checks, and the error
    // is reported once the stream is complete.
    void Refuse(const std::string& what)
    {
        if (m_strError.empty())
            m_strError = what;
    }

    void PutDouble(double value)
    {
        // The value is still written so the stream layout stays intact; the refusal alone decides
        // failure.
        if (!std::isfinite(value))
            Refuse("the model holds a number that is not finite");
        m_Out.Put<double>(value);
    }
    void PutMatrix(const KxMatrix4d& m)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                PutDouble(m[r][c]);
    }
    void PutBox(const KxBoundingBox& box)
    {
        // A flag byte, then six doubles; an empty box writes zeros, so whatever its corners hold
        // is neither written nor checked.
        m_Out.Put<std::uint8_t>(box.IsEmpty() ? 0 : 1);
        const KxVector3d zero;
        const KxVector3d& lo = box.IsEmpty() ? zero : box.GetMin();
        const KxVector3d& hi = box.IsEmpty() ? zero : box.GetMax();
        for (double v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
            PutDouble(v);
    }
    void PutSphere(const KxBoundingSphere& sphere)
    {
        const KxVector3d& c = sphere.GetCenter();
        for (double v : {c.x, c.y, c.z})
            PutDouble(v);
        // A radius of -1 marks an invalid sphere; its centre is still written.
        PutDouble(sphere.IsValid() ? sphere.GetRadius() : -1.0);
    }
    void PutColour(const KxColorValue3D& colour)
    {
        for (double v : {colour.r, colour.g, colour.b, colour.a})
            PutDouble(v);
    }
    void PutFloats(const std::vector<float>& values, unsigned short dimension, const char* what)
    {
        // The first test short-circuits, so a dimension of 0 never reaches the modulo. For
        // example, 9 floats of dimension 3 pass, while 10 are refused.
        if (dimension < 1 || dimension > 4 || values.size() % dimension != 0)
            Refuse(std::string("the ") + what + " array does not hold whole elements");
        for (float v : values)
            if (!std::isfinite(v)) {
                Refuse(std::string("the ") + what + " array holds a number that is not finite");
                // One refusal per array is enough, since only the first problem is kept.
                break;
            }
        m_Out.Put<std::uint16_t>(dimension);
        m_Out.PutArray(values);
    }
    void PutPatchList(const Tables& t, const std::vector<KxModelPagedPatch*>& patches)
    {
        std::vector<std::uint32_t> indices;
        // Null entries are skipped. Every non-null patch here was added by Write, so at() does not
        // throw.
        for (KxModelPagedPatch* patch : patches)
            if (patch)
                indices.push_back(t.patchIndex.at(patch));
        m_Out.PutArray(indices);
    }

    void WriteTextures(const Tables& t)
    {
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(t.textures.entries.size()));
        for (const KxSharedPtr<KxModelTexture>& texture : t.textures.entries) {
            const NerqUnicodeString& name = t.textures.names.at(texture.get());
            const KxTextureData* stored = texture->GetTextureData();
            m_Out.PutString(name);
            // Already-encoded data are copied as they are, with their own format and encoding
            // codes.
            if (stored && stored->IsEncoded()) {
                // Stored as it arrived: no second JPEG generation, no encode.
                m_Out.Put<std::uint32_t>(stored->m_nWidth);
                m_Out.Put<std::uint32_t>(stored->m_nHeight);
                m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(stored->m_enFormat));
                m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(stored->m_enEncoding));
                m_Out.PutArray(stored->m_Encoded);
                continue;
            }
            // A texture without data, or one StorableCopy refuses or finds empty, ends up as the
            // kNoImage record with zero size.
            const KxTextureData data = stored ? StorableCopy(*stored, name) : KxTextureData();
            std::vector<unsigned char> encoded;
            if (data.m_nWidth > 0 && data.m_nHeight > 0) {
                encoded = KxImageOperator::EncodePng(data);
                // A failed encode is refused, and the texture is still written as kNoImage so
                // later records stay aligned.
                if (encoded.empty())
                    Refuse("texture " + name.ToStd() + " cannot be encoded");
            }
            m_Out.Put<std::uint32_t>(encoded.empty() ? 0 : data.m_nWidth);
            m_Out.Put<std::uint32_t>(encoded.empty() ? 0 : data.m_nHeight);
            m_Out.Put<std::uint32_t>(encoded.empty() ? 0 : static_cast<std::uint32_t>(data.m_enFormat));
            m_Out.Put<std::uint32_t>(encoded.empty() ? kNoImage : kPng);
            m_Out.PutArray(encoded);
        }
    }

    // The pixels in a format the container stores (R,G,B or R,G,B,A); blue-first
    // data are swapped. A texture without pixels stays empty; one whose pixels do
    // not fill its size, or of a format the program does not know, is refused.
    KxTextureData StorableCopy(const KxTextureData& data, const NerqUnicodeString& name)
    {
        // Empty pixels with a zero width or height count as no image. Empty pixels with a non-zero
        // size go on to the validity test.
        if (data.m_Pixels.empty() && (data.m_nWidth == 0 || data.m_nHeight == 0))
            return KxTextureData();
        if (!data.IsValid() || (data.m_enFormat != PF_RGB8 && data.m_enFormat != PF_RGBA8 && data.m_enFormat != PF_BGR8)) {
            Refuse("texture " + name.ToStd() + " has pixels the container cannot store");
            return KxTextureData();
        }
        KxTextureData copy = data;
        if (copy.m_enFormat == PF_BGR8) {
            // The pixel count is bytes / 3: a 2x2 BGR image has 12 bytes, so 4 pixels get their
            // first and third bytes swapped.
            KxImageOperator::ImageSwapRB(copy.m_Pixels.data(), copy.m_Pixels.size() / 3, 3);
            copy.m_enFormat = PF_RGB8;
        }
        return copy;
    }

    void WriteMaterials(const Tables& t)
    {
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(t.materials.entries.size()));
        for (const KxSharedPtr<KxModelMaterial>& material : t.materials.entries) {
            const NerqUnicodeString& name = t.materials.names.at(material.get());
            const KxModelEMapPack& pack = *t.materialPack.at(material.get());
            // Only pass 0 of technique 0 is written. When either is missing, a default-constructed
            // pass supplies the colours and flags.
            const KxTechnique* technique = material->getTechnique(0);
            const KxPass* found = technique ? technique->getPass(0) : nullptr;
            const KxPass pass = found ? *found : KxPass();
            m_Out.PutString(name);
            PutColour(pass.m_Ambient);
            PutColour(pass.m_Diffuse);
            PutColour(pass.m_Specular);
            PutColour(pass.m_Emissive);
            PutDouble(pass.m_dShininess);
            m_Out.Put<std::uint8_t>(pass.m_bTransparent ? 1 : 0);
            m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(pass.m_TextureUnitNames.size()));
            // Texture unit names are rewritten to the names the textures were given, looked up in
            // the material's first pack.
            for (const NerqUnicodeString& textureName : pass.m_TextureUnitNames)
                m_Out.PutString(Tables::WrittenName(t.textures, pack.m_mapTexture, textureName));
        }
    }

    void WriteSkeletons(const Tables& t)
    {
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(t.skeletons.size()));
        for (const KxSharedPtr<KxModelSkeleton>& skeleton : t.skeletons) {
            const KxRenderDataPackage& data = skeleton->GetRenderDataPack();
            const KxVertexDataPackage& v = data.m_VertexDataPackage;
            // Skeleton names are written unchanged; only materials and textures get unique names.
            m_Out.PutString(skeleton->GetName());
            // The material name is resolved in the pack where this skeleton was first met.
            m_Out.PutString(Tables::WrittenName(t.materials, t.skeletonPack.at(skeleton.get())->m_mapMaterial,
                                                skeleton->GetMaterialName()));
            PutMatrix(skeleton->GetMatrix());
            m_Out.Put<std::uint32_t>(v.m_nVertexOptions);
            PutFloats(v.m_Vertices, v.m_nVertexDimension, "position");
            PutFloats(v.m_Normals, v.m_nNormalDimension, "normal");
            m_Out.PutArray(v.m_VertexColor);
            m_Out.PutArray(v.m_SecondVertexColor);
            for (int channel = 0; channel < kTextureChannels; ++channel)
                PutFloats(v.m_TexCoords[channel], v.m_TexCoordDimension[channel], "texture coordinate");
            // Checked after the arrays are written; a non-null result names the array that does
            // not fit.
            if (const char* misfit = MisfitVertexArray(v))
                Refuse("skeleton " + skeleton->GetName().ToStd() + ": the " + misfit +
                       " array does not match the vertex count");
            const unsigned int vertexCount = v.GetVertexCount();
            m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(data.m_arrIndexPackage.size()));
            for (const KxIndexPackage& package : data.m_arrIndexPackage)
                WriteIndexPackage(package, vertexCount, skeleton->GetName());
        }
    }

    void WriteIndexPackage(const KxIndexPackage& package, unsigned int vertexCount, const NerqUnicodeString& name)
    {
        unsigned int largest = 0;
        for (unsigned int index : package.m_Indexes)
            largest = std::max(largest, index);
        // An empty package is not checked. With 100 vertices, index 99 passes and index 100 is
        // refused.
        if (!package.m_Indexes.empty() && largest >= vertexCount)
            Refuse("skeleton " + name.ToStd() + " has an index past its vertices");
        // The declared width, unless an index does not fit in it.
        const bool wide = package.m_enIndexType == IT_32BIT || largest > 0xFFFF;
        m_Out.Put<std::uint32_t>(wide ? 1 : 0);
        m_Out.Put<std::uint32_t>(package.m_enOperationType);
        m_Out.Put<std::uint32_t>(package.GetVIndexCount());
        if (wide) {
            // Written as raw bytes, four per index.
            m_Out.PutRaw(package.m_Indexes.data(), package.m_Indexes.size() * sizeof(std::uint32_t));
        } else {
            // Reached only when every index is at most 0xFFFF, so the conversion keeps each value.
            std::vector<std::uint16_t> narrow(package.m_Indexes.begin(), package.m_Indexes.end());
            m_Out.PutRaw(narrow.data(), narrow.size() * sizeof(std::uint16_t));
        }
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(package.m_strPassName.size()));
        for (const NerqUnicodeString& pass : package.m_strPassName)
            m_Out.PutString(pass);
    }

    void WriteGeodes(const Tables& t)
    {
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(t.geodes.size()));
        for (const KxModelGeode* geode : t.geodes) {
            PutMatrix(geode->GetPosition());
            std::vector<std::uint32_t> skeletons;
            // Skeleton indices follow the pack's map order, the same order AddGeode walked.
            for (const auto& [name, skeleton] : geode->GetEMapPack().m_mapSkeleton)
                if (skeleton)
                    skeletons.push_back(t.skeletonIndex.at(skeleton.get()));
            m_Out.PutArray(skeletons);
        }
    }

    void WritePatches(const Tables& t)
    {
        m_Out.Put<std::uint32_t>(static_cast<std::uint32_t>(t.patches.size()));
        for (KxModelPagedPatch* patch : t.patches) {
            m_Out.PutString(patch->GetFileName());
            const float distance = patch->GetLODDistance();
            // Refused but still written, like PutDouble, so the record keeps its size.
            if (!std::isfinite(distance))
                Refuse("a patch has a distance that is not finite");
            m_Out.Put<float>(distance);
            PutBox(patch->GetBoundingBox());
            PutSphere(patch->GetBoudingSphere());
            std::vector<std::uint32_t> geodes;
            for (KxModelGeode* geode : patch->GetGeodes())
                if (geode)
                    geodes.push_back(t.geodeIndex.at(geode));
            m_Out.PutArray(geodes);
            PutPatchList(t, patch->GetChildren());
        }
    }

    bool Pack(std::vector<unsigned char>& file, std::string& error)
    {
        const std::vector<unsigned char>& body = m_Out.Bytes();
        // The body size is limited by kMaxBodySize before compression; the uncompressed size is
        // stored in the header.
        if (body.size() >= kMaxBodySize) {
            error = "the model is too large for one file";
            return false;
        }
        // The buffer is sized for the worst-case deflate output, after kHeaderSize bytes left at
        // the front for the header.
        uLongf storedSize = compressBound(body.size());
        file.assign(kHeaderSize + storedSize, 0);
        // Most of a tile is vertex data and textures that are already JPEG or
        // PNG: the fastest deflate level keeps nearly all of the saving at a
        // fraction of the default level's time.
        if (compress2(file.data() + kHeaderSize, &storedSize, body.data(), body.size(), Z_BEST_SPEED) != Z_OK) {
            error = "the model cannot be compressed";
            return false;
        }
        // compress2 updated storedSize to the real length, so the file is cut down to header plus
        // deflated bytes.
        file.resize(kHeaderSize + storedSize);
        // The CRC covers the compressed bytes only, starting from zlib's initial value.
        const std::uint32_t crc = crc32(crc32(0, nullptr, 0), file.data() + kHeaderSize, storedSize);
        ByteWriter header;
        header.PutRaw(kMagic, sizeof kMagic);
        header.Put<std::uint32_t>(kVersion);
        header.Put<std::uint32_t>(kFlagCompressed);
        header.Put<std::uint64_t>(body.size());
        header.Put<std::uint64_t>(storedSize);
        header.Put<std::uint32_t>(crc);
        // The header is copied over the zero bytes reserved at the front of the file.
        std::copy(header.Bytes().begin(), header.Bytes().end(), file.begin());
        return true;
    }

    ByteWriter m_Out;
    std::string m_strError;
};

} // namespace

bool WriteModelContainer(KxModelNode& node, std::vector<unsigned char>& file, std::string& error)
{
    // A fresh Writer per call, so no bytes or error carry over from an earlier model.
    return Writer().Write(node, file, error);
}

bool IsModelContainer(const unsigned char* data, size_t size)
{
    // A buffer shorter than the magic returns false without its bytes being read; only the magic
    // is compared.
    return size >= sizeof kMagic && std::equal(kMagic, kMagic + sizeof kMagic, data);
}
