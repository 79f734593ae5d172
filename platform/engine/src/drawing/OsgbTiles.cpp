/*
 * Reads an .osgb tile through the library's checked reader, either from a path or from downloaded
 * bytes. It then walks the loaded scene and replaces each texture image the reader kept as an
 * undecoded file with decoded pixels. A failed read returns a failure carrying the reader's error
 * text.
 */
#include "drawing/OsgbTiles.h"

#include "drawing/ModelTreeToOsg.h"

#include <fileparser/KxOsgKeptImage.h>
#include <fileparser/KxOsgSceneReader.h>

#include <osg/NodeVisitor>
#include <osg/Texture>

#include <QDebug>
#include <QString>

#include <map>

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

// Puts decoded pixels in place of every kept image file of the textures of a scene; an image
// shared by several textures is decoded once.
class KeptImageDecoder : public osg::NodeVisitor
{
public:
    KeptImageDecoder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

    void apply(osg::Node& node) override
    {
        if (osg::StateSet* state = node.getStateSet())
            Decode(*state);
        // Traversal continues below every node, so state sets deeper in the scene are reached too.
        traverse(node);
    }

private:
    void Decode(osg::StateSet& state)
    {
        for (unsigned unit = 0; unit < state.getNumTextureAttributeLists(); ++unit) {
            osg::Texture* texture = dynamic_cast<osg::Texture*>(
                state.getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            for (unsigned i = 0; texture && i < texture->getNumImages(); ++i)
                if (osg::Image* image = texture->getImage(i))
                    texture->setImage(i, Decoded(*image));
        }
    }

    osg::Image* Decoded(osg::Image& image)
    {
        // An image the reader did not keep as a file is returned unchanged.
        const KxTextureData* file = KxKeptImageFile(image);
        if (!file)
            return &image;
        // The map is keyed by the original image, so a shared image is decoded once and every
        // texture gets the same decoded object. The map's ref_ptr keeps that object alive while
        // the walk goes on.
        auto known = mDecoded.find(&image);
        if (known == mDecoded.end())
            known = mDecoded.emplace(&image, TextureDataToImage(*file)).first;
        return known->second.get();
    }

    std::map<const osg::Image*, osg::ref_ptr<osg::Image>> mDecoded;
};

ReadResult DrawableScene(osg::ref_ptr<osg::Node> scene, const std::string& error)
{
    // A null scene turns the reader's error into the failure message.
    if (!scene)
        return ReadResult(error);
    KeptImageDecoder decoder;
    scene->accept(decoder);
    return ReadResult(scene.get());
}

} // namespace

ReadResult ReadOsgbTile(const std::string& path, const osgDB::Options* options, const std::string& setFolder)
{
    std::string error;
    KxOsgbImageScope images{setFolder, {}};
    osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path, options, error, true, &images);
    // Each image the reader left out is logged on its own line, but it does not fail the tile.
    for (const std::string& line : images.imagesLeftOut)
        qDebug().noquote() << "image not read:" << QString::fromStdString(line);
    return DrawableScene(scene, error);
}

ReadResult ReadOsgbTileBytes(const std::string& bytes, const std::string& url, const osgDB::Options* options)
{
    std::string error;
    osg::ref_ptr<osg::Node> scene = KxReadOsgbBytes(bytes, url, options, error);
    return DrawableScene(scene, error);
}
