// The .osgb tile reader as the converters use it: image files kept, then the
// model built from the scene.
#include <fileparser/KxFileParser.h>
#include <fileparser/KxOsgSceneReader.h>
#include <model/KxModelNode.h>

#include <osg/Notify>
#include <osgDB/Registry>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The library's warnings about each damaged input would cost more than the reading.
    static const bool ready = (osg::setNotifyLevel(osg::FATAL), KxFileParseManager::Initialize(), true);
    (void)ready;
    std::string error;
    const osg::ref_ptr<osg::Node> scene =
        KxReadOsgbBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz/tile.osgb",
                        osgDB::Registry::instance()->getOptions(), error);
    if (scene) {
        KxModelNode model;
        KxBuildOsgbModel(*scene, "fuzz/tile.osgb", model, error);
    }
    return 0;
}
