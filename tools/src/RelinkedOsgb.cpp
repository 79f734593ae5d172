// OSGB tiles rewritten as other tools leave them.
#include <testdata/RelinkedOsgb.h>

#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osgDB/Options>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <filesystem>
#include <functional>
#include <utility>

namespace fs = std::filesystem;

namespace testdata {

namespace {

class EachPagedLevel : public osg::NodeVisitor
{
public:
    explicit EachPagedLevel(std::function<void(osg::PagedLOD&)> act)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mAct(std::move(act))
    {
    }
    void apply(osg::PagedLOD& lod) override
    {
        mAct(lod);
        traverse(lod);
    }

private:
    std::function<void(osg::PagedLOD&)> mAct;
};

// Reads the tile, lets `change` alter it and writes it back in its place.
// The reader gives every paged level the tile's folder as its database path;
// it is dropped again, so that the tile stores none unless `change` sets one
// (a stored folder would keep naming this place after the set is moved).
bool Rewrite(const std::string& tile, const std::function<bool(osg::ref_ptr<osg::Node>&)>& change,
             std::string& error)
{
    osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(tile);
    if (node) {
        EachPagedLevel forget([](osg::PagedLOD& lod) { lod.setDatabasePath(std::string()); });
        node->accept(forget);
    }
    if (!node || !change(node)) {
        error = "cannot rewrite " + tile;
        return false;
    }
    const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    if (!osgDB::writeNodeFile(*node, tile, options.get())) {
        error = "cannot write " + tile;
        return false;
    }
    return true;
}

} // namespace

bool StoreDatabasePath(const std::string& tile, const std::string& databasePath, std::string& error)
{
    return Rewrite(
        tile,
        [&](osg::ref_ptr<osg::Node>& node) {
            int levels = 0;
            EachPagedLevel store([&](osg::PagedLOD& lod) {
                lod.setDatabasePath(databasePath);
                ++levels;
            });
            node->accept(store);
            return levels > 0;
        },
        error);
}

bool AddPagedLinks(const std::string& tile, const std::vector<std::string>& links, std::string& error)
{
    return Rewrite(
        tile,
        [&](osg::ref_ptr<osg::Node>& node) {
            osg::ref_ptr<osg::Group> group = new osg::Group;
            group->addChild(node);
            osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
            // The level's own part stays in the tile; it is the finer files that count.
            lod->addChild(new osg::Group, 0.0f, 256.0f);
            for (std::size_t i = 0; i < links.size(); ++i) {
                lod->setFileName(unsigned(i + 1), links[i]);
                lod->setRange(unsigned(i + 1), 256.0f, 1e30f);
            }
            group->addChild(lod);
            node = group;
            return true;
        },
        error);
}

bool RenameLinkedTile(const std::string& linking, const std::string& from, const std::string& to,
                      std::string& error)
{
    const fs::path folder = fs::path(linking).parent_path();
    std::error_code failed;
    fs::rename(folder / from, folder / to, failed);
    if (failed) {
        error = "cannot rename " + from + ": " + failed.message();
        return false;
    }
    return Rewrite(
        linking,
        [&](osg::ref_ptr<osg::Node>& node) {
            int renamed = 0;
            EachPagedLevel rename([&](osg::PagedLOD& lod) {
                for (unsigned i = 0; i < lod.getNumFileNames(); ++i)
                    if (lod.getFileName(i) == from) {
                        lod.setFileName(i, to);
                        ++renamed;
                    }
            });
            node->accept(rename);
            return renamed > 0;
        },
        error);
}

} // namespace testdata
