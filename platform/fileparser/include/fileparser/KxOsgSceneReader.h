// Reading the scene graph of a tile as the model parsers do: an .osgb file is
// checked for its binary signature and parsed through a large buffer, under
// the checks of OsgbReadChecks.h; a file of any other kind is refused. PNG and JPEG files embedded
// in an .osgb file are not decoded: they come back as images that keep the
// file (see OsgImagePassThrough.h), so converters can pass them on unchanged.
#pragma once

#include <osg/Node>
#include <osg/ref_ptr>
#include <osgDB/Options>

#include <string>
#include <vector>

// Where an .osgb file's images may come from, and what its read left out.
struct KxOsgbImageScope
{
    // The folder of the tile set the file belongs to: an image file the tile
    // names is read from anywhere inside it (after ".." and symbolic links
    // are resolved). Empty: the file's own folder.
    std::string setFolder;
    // Filled by the read: a line per image left out, naming the file and the
    // image ("<file>: the image file <name> is left out: <why>"); the rest of
    // the file is read.
    std::vector<std::string> imagesLeftOut;
};

// Null, with a message naming the file in `error`, when the file is missing,
// is not named .osgb, is no binary .osgb file or cannot be read. Without `withImages` (a reader
// that needs only geometry) the PNG and JPEG files an .osgb file embeds come
// back as empty images.
osg::ref_ptr<osg::Node> KxReadOsgScene(const std::string& path, const osgDB::Options* options, std::string& error,
                                       bool withImages = true, KxOsgbImageScope* images = nullptr);

// The same for the bytes of an .osgb file held in memory; `path` names the
// file in messages, and its folder is where the file's references are sought.
osg::ref_ptr<osg::Node> KxReadOsgbBytes(const std::string& bytes, const std::string& path,
                                        const osgDB::Options* options, std::string& error, bool withImages = true,
                                        KxOsgbImageScope* images = nullptr);

class KxModelNode;
// The model the OSGB parser makes of the scene of the .osgb file at `path`
// (paged levels of detail kept as links), for a caller that has read the scene
// for its own use already. False with a message when the scene gives no model.
// `imagesLeftOut`, when given, receives a line per image the model is built
// without, as KxOsgbImageScope::imagesLeftOut does.
bool KxBuildOsgbModel(osg::Node& scene, const std::string& path, KxModelNode& node, std::string& error,
                      std::vector<std::string>* imagesLeftOut = nullptr);
