#include "drawing/TileSanitizer.h"

#include "drawing/FeatureDisplay.h"
#include "drawing/MissingTile.h"
#include "drawing/PagedTileSet.h"

#include <osg/Geometry>
#include <osg/Material>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/ProxyNode>

#include <QDebug>

#include <exception>

namespace {

bool FitsVertices(const osg::Array* array, unsigned vertices)
{
    return !array || array->getBinding() != osg::Array::BIND_PER_VERTEX || array->getNumElements() >= vertices;
}

bool IsColour(const osg::Array* array)
{
    return !array || array->getDataSize() == 3 || array->getDataSize() == 4;
}

bool InsideVertices(const osg::PrimitiveSet& primitives, unsigned vertices)
{
    if (const osg::DrawArrays* arrays = dynamic_cast<const osg::DrawArrays*>(&primitives))
        return arrays->getFirst() >= 0 && unsigned(arrays->getFirst()) + unsigned(arrays->getCount()) <= vertices;
    if (const osg::DrawElements* elements = primitives.getDrawElements()) {
        for (unsigned i = 0; i < elements->getNumIndices(); ++i)
            if (elements->index(i) >= vertices)
                return false;
        return true;
    }
    // Other kinds (arrays of lengths) are checked by their largest index.
    return primitives.getNumIndices() == 0 || primitives.index(primitives.getNumIndices() - 1) < vertices;
}

// Meshes without normals (photogrammetry, whose textures already hold the light of the day they
// were taken) are drawn as they are, the way 3D Tiles clients draw such meshes: lit with no normal
// they would darken with the angle of view.
void DrawUnlit(osg::Geometry& geometry)
{
    osg::StateSet* state = geometry.getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    if (geometry.getColorArray())
        return;
    // Unlit, the colour comes from the vertices: the material's own stands in for it.
    osg::Vec4 colour(1, 1, 1, 1);
    if (const osg::Material* material = dynamic_cast<const osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL)))
        colour = material->getDiffuse(osg::Material::FRONT);
    geometry.setColorArray(new osg::Vec4Array(1, &colour), osg::Array::BIND_OVERALL);
}

class TileSanitizer : public osg::NodeVisitor
{
public:
    explicit TileSanitizer(osgDB::Options* options) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mOptions(options) {}

    void apply(osg::PagedLOD& lod) override
    {
        if (!lod.getDatabaseOptions())
            lod.setDatabaseOptions(mOptions);
        traverse(lod);
    }

    // A proxy may leave the reading of its files to the pager: they come through the same door.
    void apply(osg::ProxyNode& proxy) override
    {
        if (!proxy.getDatabaseOptions())
            proxy.setDatabaseOptions(mOptions);
        traverse(proxy);
    }

    void apply(osg::Geometry& geometry) override
    {
        const osg::Array* positions = geometry.getVertexArray();
        unsigned vertices = positions ? positions->getNumElements() : 0;
        if (!FitsVertices(geometry.getNormalArray(), vertices) || (geometry.getNormalArray() &&
                                                                   geometry.getNormalArray()->getDataSize() != 3))
            geometry.setNormalArray(nullptr);
        if (!FitsVertices(geometry.getColorArray(), vertices) || !IsColour(geometry.getColorArray()))
            geometry.setColorArray(nullptr);
        // Feature ids often travel as a one-component second colour: not a colour the driver can use,
        // but what picking and showing objects by id go by.
        KeepFeatureIds(geometry);
        if (!FitsVertices(geometry.getSecondaryColorArray(), vertices) || !IsColour(geometry.getSecondaryColorArray()))
            geometry.setSecondaryColorArray(nullptr);
        if (!FitsVertices(geometry.getFogCoordArray(), vertices))
            geometry.setFogCoordArray(nullptr);
        for (unsigned unit = 0; unit < geometry.getNumTexCoordArrays(); ++unit)
            if (!FitsVertices(geometry.getTexCoordArray(unit), vertices))
                geometry.setTexCoordArray(unit, nullptr);
        for (unsigned index = 0; index < geometry.getNumVertexAttribArrays(); ++index)
            if (!FitsVertices(geometry.getVertexAttribArray(index), vertices))
                geometry.setVertexAttribArray(index, nullptr);
        for (unsigned i = geometry.getNumPrimitiveSets(); i-- > 0;)
            if (!InsideVertices(*geometry.getPrimitiveSet(i), vertices))
                geometry.removePrimitiveSet(i);
        if (!geometry.getNormalArray())
            DrawUnlit(geometry);
    }

private:
    osgDB::Options* mOptions;
};

// A finer file that cannot be read, or holds nothing to draw, is asked for once: a stand-in that
// draws the level above it takes its place (a paged level asks for a child it did not get again in
// every frame), so that a paged level naming a file its producer never wrote keeps its own content
// at every distance. A link back to a tile on the path to it is named once for the cache, however
// many of its paged levels hold it.
class TileReadCallback : public osgDB::ReadFileCallback
{
public:
    // A read that throws (out of memory, say) would end the pager's thread and the program with it:
    // the tile is then one that cannot be read.
    static osgDB::ReaderWriter::ReadResult Read(const std::string& file, const osgDB::Options* options)
    {
        try {
            return ReadTileOfSet(file, options);
        } catch (const std::exception& failure) {
            return osgDB::ReaderWriter::ReadResult(failure.what());
        }
    }

    osgDB::ReaderWriter::ReadResult readNode(const std::string& file, const osgDB::Options* options) override
    {
        osgDB::ReaderWriter::ReadResult result = Read(file, options);
        std::string problem = result.message();
        if (result.validNode()) {
            // Finer tiles are read with the options of the tile that links to them, which know the
            // tiles above them.
            const osg::ref_ptr<osgDB::Options> below = OptionsBelowTile(file, *options);
            TileSanitizer sanitizer(below.get());
            result.getNode()->accept(sanitizer);
            if (!HoldsNothingToDraw(*result.getNode()))
                return result;
            problem = "it holds nothing to draw";
        } else if (problem.empty()) {
            problem = "it is missing or cannot be read";
        }
        if (IsNamedNow(file, problem, options))
            qDebug().noquote() << "tile not read:" << QString::fromStdString(file) << QString::fromStdString(problem);
        return osgDB::ReaderWriter::ReadResult(CreateCoarserLevelStandIn());
    }
};

osgDB::ReadFileCallback* TileReading()
{
    static const osg::ref_ptr<osgDB::ReadFileCallback> callback = new TileReadCallback;
    return callback.get();
}

} // namespace

osgDB::Options* LocalTileReadOptions(const std::string& folder, std::optional<TileKind> kind)
{
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    options->setReadFileCallback(TileReading());
    SetPagedTileSet(*options, kind, folder);
    return options.release();
}

osgDB::Options* ServedTileReadOptions(const ServedTiles& served, std::optional<TileKind> kind)
{
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    options->setReadFileCallback(TileReading());
    SetPagedTileSet(*options, kind, std::string());
    SetServedTiles(*options, served);
    return options.release();
}
