// What a scene read from an .osgb file holds, for comparing two reads of it:
// node kinds in the order of a walk, every array's bytes, every primitive set
// and every texture's pixels, top row first (an image kept as its encoded
// file by the converters' reader is decoded here).
#pragma once

#include "../src/OsgImagePassThrough.h"

#include <fileparser/KxImageOperator.h>

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Texture>

#include <string>
#include <vector>

// Two reads are equal only when all four lists match entry for entry and in the same order.
struct OsgbSceneSummary
{
    std::vector<std::string> nodes;                  // class names, in the order of a walk
    std::vector<std::vector<unsigned char>> arrays;  // each array's type and bytes
    std::vector<std::vector<unsigned>> primitives;   // each set's type, mode and indices
    std::vector<std::vector<unsigned char>> pixels;  // each image's sides and pixels
    bool operator==(const OsgbSceneSummary& other) const
    {
        return nodes == other.nodes && arrays == other.arrays && primitives == other.primitives &&
               pixels == other.pixels;
    }
};

inline OsgbSceneSummary SummarizeOsgbScene(osg::Node& scene)
{
    struct Walk : osg::NodeVisitor {
        Walk() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        // Every node that is no Drawable comes here, so groups, LODs and geodes each add their
        // class name and their textures' pixels before their children.
        void apply(osg::Node& node) override
        {
            summary.nodes.push_back(node.className());
            State(node.getStateSet());
            traverse(node);
        }
        // No traverse here: a drawable has no children to walk.
        void apply(osg::Drawable& drawable) override
        {
            summary.nodes.push_back(drawable.className());
            State(drawable.getStateSet());
            osg::Geometry* geometry = drawable.asGeometry();
            // A drawable that is no geometry, such as text, adds only its name and texture pixels.
            if (!geometry)
                return;
            // A missing array still adds an empty entry, so a missing normal array is not confused
            // with the next array moving up a place.
            Array(geometry->getVertexArray());
            Array(geometry->getNormalArray());
            Array(geometry->getColorArray());
            for (unsigned i = 0; i < geometry->getNumTexCoordArrays(); ++i)
                Array(geometry->getTexCoordArray(i));
            for (unsigned i = 0; i < geometry->getNumPrimitiveSets(); ++i) {
                const osg::PrimitiveSet& set = *geometry->getPrimitiveSet(i);
                // Each entry starts with the set's type, mode and instance count, followed by its
                // indices.
                std::vector<unsigned> entry{unsigned(set.getType()), unsigned(set.getMode()),
                                            unsigned(set.getNumInstances())};
                for (unsigned k = 0; k < set.getNumIndices(); ++k)
                    entry.push_back(set.index(k));
                summary.primitives.push_back(entry);
            }
        }
        void Array(const osg::Array* array)
        {
            std::vector<unsigned char> bytes;
            if (array) {
                // The type byte goes first, so equal bytes stored in different array types still
                // differ.
                bytes.push_back((unsigned char)array->getType());
                const auto* data = static_cast<const unsigned char*>(array->getDataPointer());
                bytes.insert(bytes.end(), data, data + array->getTotalDataSize());
            }
            summary.arrays.push_back(bytes);
        }
        void State(const osg::StateSet* state)
        {
            // Every texture unit is checked, and every image of each texture found there is added.
            for (unsigned unit = 0; state && unit < state->getNumTextureAttributeLists(); ++unit)
                if (auto* texture = dynamic_cast<const osg::Texture*>(
                        state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
                    for (unsigned i = 0; i < texture->getNumImages(); ++i)
                        summary.pixels.push_back(Pixels(texture->getImage(i)));
        }
        static std::vector<unsigned char> Pixels(const osg::Image* image)
        {
            if (!image)
                return {};
            // Width and height come first, two bytes each with the low byte first: a width of 300
            // gives 44 and 1.
            std::vector<unsigned char> pixels{(unsigned char)image->s(), (unsigned char)(image->s() >> 8),
                                              (unsigned char)image->t(), (unsigned char)(image->t() >> 8)};
            // An image kept as its encoded file is decoded here; if decoding fails, only the sides
            // are kept.
            if (auto* encoded = dynamic_cast<const KxEncodedOsgImage*>(image)) {
                KxTextureData decoded;
                const std::vector<unsigned char>& file = encoded->Texture().m_Encoded;
                if (KxImageOperator::DecodeImageFile(file.data(), file.size(), decoded))
                    pixels.insert(pixels.end(), decoded.m_Pixels.begin(), decoded.m_Pixels.end());
                return pixels;
            }
            // An image with no data adds its sides and nothing more.
            if (!image->data())
                return pixels;
            const unsigned row = image->getRowSizeInBytes();
            for (int r = 0; r < image->t(); ++r) {
                // A bottom-left image is read from its last row down, so every summary is top row
                // first: with three rows, rows 2, 1 and 0.
                const int at = image->getOrigin() == osg::Image::BOTTOM_LEFT ? image->t() - 1 - r : r;
                pixels.insert(pixels.end(), image->data(0, at), image->data(0, at) + row);
            }
            return pixels;
        }
        OsgbSceneSummary summary;
    } walk;
    scene.accept(walk);
    return walk.summary;
}
