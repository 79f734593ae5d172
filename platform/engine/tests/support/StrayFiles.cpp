/*
 * Writes the files a test plants in and next to a model cache, and edits tiles so they point at
 * them. WriteStrayFiles creates the outside folder, copies the good tile into it and links to it
 * from the tile folder, then writes the OBJ file and its proxy scene file. RelinkFinerFiles reads
 * a tile, runs the Relink visitor over it and writes it back. AddDeferredProxy wraps a tile in a
 * group together with a pager-loaded proxy.
 */
#include "StrayFiles.h"

#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/ProxyNode>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Visits every paged level in the scene, sets its database path, and points its not-yet-loaded
// file names at `child`; relinked counts the levels that had such names.
struct Relink : osg::NodeVisitor
{
    Relink(const std::string& child, const std::string& databasePath)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), child(child), databasePath(databasePath)
    {
    }
    void apply(osg::PagedLOD& lod) override
    {
        // An empty path is not stored: the tile's reader puts the tile's folder in its place.
        lod.setDatabasePath(databasePath);
        // Names below getNumChildren belong to children already held in the tile, so only the
        // names past them are finer files. With 1 child and 2 names, only index 1 is rewritten and
        // relinked rises by 1.
        for (unsigned i = lod.getNumChildren(); i < lod.getNumFileNames(); ++i)
            lod.setFileName(i, child);
        relinked += lod.getNumFileNames() > lod.getNumChildren();
        traverse(lod);
    }
    std::string child, databasePath;
    int relinked = 0;
};

} // namespace

bool WriteStrayFiles(const std::string& tileFolder, const std::string& outsideFolder, const std::string& goodTile,
                     StrayFiles& files, std::string& error)
{
    files.obj = tileFolder + "/evil.obj";
    files.proxy = tileFolder + "/evil.osg";
    files.link = tileFolder + "/link.osgb";
    files.outside = outsideFolder + "/secret.osgb";
    std::error_code failure;
    fs::create_directories(outsideFolder, failure);
    // Each step runs only while the shared error_code is clear, so `failure` holds the first
    // failure.
    if (!failure)
        fs::copy_file(goodTile, files.outside, fs::copy_options::overwrite_existing, failure);
    if (!failure)
        fs::create_symlink(files.outside, files.link, failure);
    if (failure) {
        error = "cannot write the files outside the cache: " + failure.message();
        return false;
    }
    std::ofstream obj(files.obj);
    obj << "f 1\n";
    obj.close();
    osg::ref_ptr<osg::ProxyNode> proxy = new osg::ProxyNode;
    proxy->setFileName(0, "evil.obj");
    // Testing the stream after close also catches a failed open or write of the OBJ file.
    if (!obj || !osgDB::writeNodeFile(*proxy, files.proxy)) {
        error = "cannot write the OBJ file and its proxy";
        return false;
    }
    return true;
}

bool RelinkFinerFiles(const std::string& tile, const std::string& child, const std::string& databasePath,
                      std::string& error)
{
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(tile);
    Relink relink(child, databasePath);
    if (node)
        node->accept(relink);
    // Zero relinked levels also covers an unread tile, and the short-circuit means a null node is
    // never written.
    if (!relink.relinked || !osgDB::writeNodeFile(*node, tile)) {
        error = "cannot relink the finer files of " + tile;
        return false;
    }
    return true;
}

bool AddDeferredProxy(const std::string& tile, const std::string& file, std::string& error)
{
    // The original root becomes the group's first child, unchanged, with the proxy beside it.
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(tile);
    osg::ref_ptr<osg::ProxyNode> proxy = new osg::ProxyNode;
    proxy->setFileName(0, file);
    proxy->setLoadingExternalReferenceMode(osg::ProxyNode::DEFER_LOADING_TO_DATABASE_PAGER);
    group->addChild(node);
    group->addChild(proxy);
    if (!node || !osgDB::writeNodeFile(*group, tile)) {
        error = "cannot add a proxy to " + tile;
        return false;
    }
    return true;
}
