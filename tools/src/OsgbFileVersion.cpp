/*
 * Lists the binary scene file versions the tools can write, ending with the linked library's own,
 * and rewrites .osgb files at a chosen version. A rewrite reads the scene, gathers every texture
 * image with TextureImages and writes each image into a scratch folder beside the output. It then
 * writes the scene with options that ask for that target version and for image files to be
 * embedded, and removes the folder. The tile-set form rewrites each file of a set in place, one
 * after another.
 */
#include <testdata/OsgbFileVersion.h>

#include <osg/NodeVisitor>
#include <osg/Texture>
#include <osg/Version>
#include <osgDB/FileNameUtils>
#include <osgDB/Options>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <filesystem>
#include <vector>

namespace testdata {

namespace {

const int kFileVersions[] = {80, 91, 100, 111, 112, OPENSCENEGRAPH_SOVERSION};

// The images of every texture of a scene.
struct TextureImages : osg::NodeVisitor {
    TextureImages() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        Collect(node.getStateSet());
        traverse(node);
    }
    // Drawables are leaves, so no traversal follows; images are collected from every texture unit
    // and kept once for each place they are met.
    void apply(osg::Drawable& drawable) override { Collect(drawable.getStateSet()); }
    void Collect(osg::StateSet* state)
    {
        for (unsigned unit = 0; state && unit < state->getNumTextureAttributeLists(); ++unit) {
            auto* texture = dynamic_cast<osg::Texture*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            for (unsigned i = 0; texture && i < texture->getNumImages(); ++i)
                if (osg::Image* image = texture->getImage(i))
                    images.push_back(image);
        }
    }
    std::vector<osg::ref_ptr<osg::Image>> images;
};

} // namespace

int CurrentOsgbFileVersion()
{
    return OPENSCENEGRAPH_SOVERSION;
}

const int* OsgbFileVersionsBegin()
{
    return std::begin(kFileVersions);
}

const int* OsgbFileVersionsEnd()
{
    return std::end(kFileVersions);
}

bool RewriteOsgbAtVersion(const std::string& from, const std::string& to, int version, std::string& error)
{
    namespace fs = std::filesystem;
    osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(from);
    if (!scene) {
        error = "cannot read " + from;
        return false;
    }
    // The writer embeds an image file it finds by the image's name: each
    // image is written to a folder of its own for the time of the write.
    const fs::path images = fs::u8path(to + ".images");
    std::error_code ignored;
    fs::create_directories(images, ignored);
    TextureImages textures;
    scene->accept(textures);
    bool ok = true;
    for (size_t i = 0; i < textures.images.size() && ok; ++i) {
        osg::Image& image = *textures.images[i];
        std::string name = osgDB::getSimpleFileName(image.getFileName());
        const std::string extension = osgDB::getLowerCaseFileExtension(name);
        if (extension != "jpg" && extension != "jpeg" && extension != "png")
            name = "image" + std::to_string(i) + ".png";
        image.setFileName(name);
        // A failed image write ends the loop and, through ok, skips the scene write; the scratch
        // folder is still removed.
        ok = osgDB::writeImageFile(image, (images / name).u8string());
    }
    osg::ref_ptr<osgDB::Options> options =
        new osgDB::Options("WriteImageHint=IncludeFile TargetFileVersion=" + std::to_string(version));
    // The writer looks up each image's bare name in this folder.
    options->getDatabasePathList().push_back(images.u8string());
    ok = ok && osgDB::writeNodeFile(*scene, to, options.get());
    fs::remove_all(images, ignored);
    if (!ok)
        error = "cannot write " + to + " at version " + std::to_string(version);
    return ok;
}

bool RewriteOsgbTileSetAtVersion(const OsgbTileSet& set, int version, std::string& error)
{
    // Each file is overwritten by its own rewrite; the first failure stops the walk and leaves the
    // earlier files already at the new version.
    for (const std::string& file : set.files)
        if (!RewriteOsgbAtVersion(file, file, version, error))
            return false;
    return true;
}

} // namespace testdata
