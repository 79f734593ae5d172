/*
 * Base behaviour for the model parsers, and the factory that creates them. KxFileParser records
 * errors through Fail and refuses every export by default. KxFileParseModel owns the parsed
 * KxModelNode until a caller detaches it. KxFileParseManager runs a one-time warm-up of the
 * scene-graph readers before it hands out a parser for the requested file type.
 */
#include <fileparser/KxFileParser.h>

#include "ModelFileParsers.h"
#include "OsgImagePassThrough.h"

#include <model/KxModelNode.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osg/Texture2D>
#include <osgDB/Registry>

#include <mutex>
#include <sstream>

KxFileParser::~KxFileParser() = default;

// Close always runs first. After delete this, neither the caller nor this method may touch the
// object, so passing true suits only parsers created with new.
void KxFileParser::Release(bool bDeleteSelf)
{
    Close();
    if (bDeleteSelf)
        delete this;
}

// The base parser holds nothing to close.
void KxFileParser::Close() {}

bool KxFileParser::ExportModelNode(const KxExportParams&, const KxModelNode*)
{
    return Fail("this parser does not write model files");
}

bool KxFileParser::ExportRenderOperationGroup(const KxExportParams&, const KxRenderOperationGroup*)
{
    return Fail("this parser does not write model files");
}

// Fail returns false so that a method can end with return Fail(...) and keep its message.
bool KxFileParser::Fail(const NerqUnicodeString& message)
{
    m_strLastError = message;
    return false;
}

KxFileParseModel::KxFileParseModel() = default;
KxFileParseModel::~KxFileParseModel() = default;

std::unique_ptr<KxModelNode> KxFileParseModel::DetachModelNode()
{
    // Ownership moves to the caller, and the model is left holding null.
    return std::move(m_pModelNode);
}

// Close destroys any node not yet detached, so a caller must detach before Close or Release.
void KxFileParseModel::Close()
{
    m_pModelNode.reset();
}

void KxFileParseModel::SetModelNode(std::unique_ptr<KxModelNode> pNode)
{
    m_pModelNode = std::move(pNode);
}

void KxFileParseManager::Initialize()
{
    static std::once_flag once;
    // call_once makes concurrent callers wait until the first one has finished the warm-up.
    std::call_once(once, [] {
        osgDB::Registry* registry = osgDB::Registry::instance();
        // The readers the parsers use, loaded now so no worker thread loads a
        // library or registers a wrapper while another reads.
        for (const char* extension : {"png", "jpeg", "dds"})
            registry->getReaderWriterForExtension(extension);
        InstallOsgImagePassThrough();
        // The binary reader finds the wrappers of each class on first use: one
        // round trip of a small scene with every class a tile uses loads them all.
        osgDB::ReaderWriter* osgb = registry->getReaderWriterForExtension("osgb");
        // Without the binary reader there is nothing to warm up, so the round trip is skipped.
        if (!osgb)
            return;
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(new osg::Vec3Array(3));
        geometry->setNormalArray(new osg::Vec3Array(3), osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(new osg::Vec4ubArray(3), osg::Array::BIND_PER_VERTEX);
        geometry->setSecondaryColorArray(new osg::UIntArray(3), osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(0, new osg::Vec2Array(3), osg::Array::BIND_PER_VERTEX);
        geometry->setTexCoordArray(1, new osg::Vec3Array(3), osg::Array::BIND_PER_VERTEX);
        geometry->addPrimitiveSet(new osg::DrawElementsUShort(GL_TRIANGLES, 3));
        geometry->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES, 3));
        geometry->addPrimitiveSet(new osg::DrawElementsUByte(GL_TRIANGLES, 3));
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
        geometry->addPrimitiveSet(new osg::DrawArrayLengths(GL_TRIANGLE_STRIP, 0, 1));
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE);
        osg::StateSet* state = geometry->getOrCreateStateSet();
        state->setTextureAttributeAndModes(0, new osg::Texture2D(image));
        state->setAttributeAndModes(new osg::Material);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry);
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
        transform->addChild(geode);
        osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
        lod->addChild(transform);
        // A file name for child 1 makes the PagedLOD carry paging data, as a tile's does.
        lod->setFileName(1, "finer.osgb");
        std::stringstream stream;
        // IncludeData embeds the image's pixels in the stream, so the read decodes them there
        // instead of looking for a file.
        osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
        // The scene read back is discarded; only the wrappers loaded along the way matter.
        if (osgb->writeNode(*lod, stream, options.get()).success())
            osgb->readNode(stream, options.get());
    });
}

KxFileParseModel* KxFileParseManager::CreateFileParser(int nFileType, bool)
{
    // Every creation goes through Initialize, so no parser reads before the warm-up has finished.
    Initialize();
    switch (nFileType) {
    case FT_OSGB:
        return new KxOSGBFileParser;
    case FT_OBJ:
        return new KxOBJFileParser;
    case FT_S3M:
    case FT_S3MB:
        // S3M and S3MB share one parser, which is told the type it reads.
        return new KxS3MBFileParser(nFileType);
    default:
        // Any other type gets no parser. For the types above, the caller owns the object returned.
        return nullptr;
    }
}
