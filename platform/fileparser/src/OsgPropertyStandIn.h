// The common part of our stand-ins for OpenSceneGraph's class-wrapper properties: everything but
// the read goes to the library's own property, which the stand-in keeps.
#pragma once

#include <osgDB/Serializer>

class OsgPropertyStandIn : public osgDB::BaseSerializer {
public:
    explicit OsgPropertyStandIn(osgDB::BaseSerializer* original)
        : BaseSerializer(original->getUsage()), m_Original(original)
    {
        _firstVersion = (*original).*(&OsgPropertyStandIn::_firstVersion);
        _lastVersion = (*original).*(&OsgPropertyStandIn::_lastVersion);
    }

    bool set(osg::Object& object, void* value) override { return m_Original->set(object, value); }
    bool get(const osg::Object& object, void* value) override { return m_Original->get(object, value); }
    bool write(osgDB::OutputStream& os, const osg::Object& object) override { return m_Original->write(os, object); }
    const std::string& getName() const override { return m_Original->getName(); }
    osgDB::IntLookup* getIntLookup() override { return m_Original->getIntLookup(); }

protected:
    osg::ref_ptr<osgDB::BaseSerializer> m_Original;
};
