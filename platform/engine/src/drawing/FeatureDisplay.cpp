/*
 * Hides, shows and highlights a layer's objects by per-vertex feature id, and finds the id under a
 * picked vertex. UpdateFeatureDisplay keeps a versioned FeatureDisplay as the layer's user data.
 * KeepFeatureIds must run first on each tile geometry: it moves the ids into a FeatureIds cull
 * callback. During cull, that callback finds the nearest display up the node path and rebuilds its
 * primitive sets when the display or its version has changed. It then queues a highlight geometry
 * that shares the tile's vertices.
 */
#include "drawing/FeatureDisplay.h"

#include "drawing/LayerDrawing.h"

#include <engine/GeoStyle3D.h>
#include <engine/Selection3D.h>

#include <osg/PolygonOffset>
#include <osg/TriangleIndexFunctor>
#include <osgUtil/CullVisitor>

#include <algorithm>
#include <set>

namespace {

// What the layer asks of its objects; a new version whenever that changes.
class FeatureDisplay : public osg::Referenced
{
public:
    // With onlyListed, only listed ids show; without it, listed ids are hidden. So id 7 listed
    // with onlyListed false is hidden.
    bool Shows(unsigned id) const { return onlyListed == (listed.count(id) != 0); }
    // A plain display selects and hides nothing, so tiles draw their original primitive sets.
    bool IsPlain() const { return selected.empty() && !onlyListed && listed.empty(); }

    std::set<unsigned> selected;
    std::set<unsigned> listed;
    bool onlyListed = false;
    osg::Vec4 highlight{1, 1, 1, 1};
    // Every real change increments this, and each FeatureIds compares it with the version it last
    // cut for.
    unsigned version = 1;
};

// Gathers the three vertex indices of every triangle reported by TriangleIndexFunctor, which also
// splits strips and fans into triangles.
struct TriangleCollector
{
    void operator()(unsigned a, unsigned b, unsigned c)
    {
        indices->push_back(a);
        indices->push_back(b);
        indices->push_back(c);
    }
    std::vector<unsigned>* indices = nullptr;
};

osg::StateSet* HighlightState()
{
    // Built on first use and shared by every highlight. It forces lighting and 2D texturing off on
    // units 0 to 7 so the flat highlight colour shows, and draws both faces.
    static osg::ref_ptr<osg::StateSet> state = [] {
        osg::ref_ptr<osg::StateSet> made = new osg::StateSet;
        made->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
        for (unsigned unit = 0; unit < 8; ++unit)
            made->setTextureMode(unit, GL_TEXTURE_2D, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
        made->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        // In front of the same triangles drawn by the tile itself.
        made->setAttributeAndModes(new osg::PolygonOffset(-1.0f, -2.0f), osg::StateAttribute::ON);
        return made;
    }();
    return state.get();
}

// The ids of one geometry and how it was last cut to the layer's wishes. Runs on the drawing thread.
class FeatureIds : public osg::DrawableCullCallback
{
public:
    // The original sets are kept so a plain display can restore them. The highlight shares the
    // vertex array, so the same triangle indices work for it.
    FeatureIds(osg::Geometry& geometry, osg::UIntArray* ids) : mIds(ids)
    {
        for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i)
            mOriginal.push_back(geometry.getPrimitiveSet(i));
        mHighlight = new osg::Geometry;
        // Its primitive sets change with the selection, so it is not compiled into a display list.
        mHighlight->setUseDisplayList(false);
        mHighlight->setUseVertexBufferObjects(geometry.getUseVertexBufferObjects());
        mHighlight->setVertexArray(geometry.getVertexArray());
        mHighlightColour = new osg::Vec4Array(1);
        mHighlight->setColorArray(mHighlightColour, osg::Array::BIND_OVERALL);
    }

    const osg::UIntArray& Ids() const { return *mIds; }

    bool cull(osg::NodeVisitor* visitor, osg::Drawable* drawable, osg::RenderInfo*) const override
    {
        osgUtil::CullVisitor* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor);
        osg::Geometry* geometry = drawable->asGeometry();
        if (!cull || !geometry)
            return false;
        const FeatureDisplay* display = nullptr;
        const osg::NodePath& path = visitor->getNodePath();
        // The FeatureDisplay nearest the drawable on the path wins.
        for (auto node = path.rbegin(); node != path.rend() && !display; ++node)
            display = dynamic_cast<const FeatureDisplay*>((*node)->getUserData());
        // Cut runs only when the display object or its version differs from the one last cut for.
        // cull is const, hence the mutable members.
        if (display != mDisplay.get() || (display && display->version != mVersion))
            Cut(*geometry, display);
        // When nothing is selected or the box is out of view, no highlight is queued. Returning
        // false keeps the tile itself in the draw.
        if (mHighlight->getNumPrimitiveSets() == 0 || cull->isCulled(drawable->getBoundingBox()))
            return false;
        cull->pushStateSet(HighlightState());
        osg::RefMatrix* matrix = cull->getModelViewMatrix();
        // The highlight is drawn with the tile's model-view matrix, at the depth of the tile's
        // bounding-box centre, under the highlight state pushed around it.
        cull->addDrawableAndDepth(mHighlight.get(), matrix, cull->getDistanceFromEyePoint(drawable->getBoundingBox().center(), false));
        cull->popStateSet();
        return false;
    }

private:
    // Keeps the triangles of shown objects in the tile and puts those of selected ones into the
    // highlight as well.
    void Cut(osg::Geometry& geometry, const FeatureDisplay* display) const
    {
        mDisplay = display;
        mVersion = display ? display->version : 0;
        // Both geometries are emptied before either is rebuilt.
        geometry.removePrimitiveSet(0, geometry.getNumPrimitiveSets());
        mHighlight->removePrimitiveSet(0, mHighlight->getNumPrimitiveSets());
        if (!display || display->IsPlain()) {
            for (const auto& set : mOriginal)
                geometry.addPrimitiveSet(set.get());
            geometry.dirtyGLObjects();
            return;
        }
        std::vector<unsigned> triangles;
        osg::TriangleIndexFunctor<TriangleCollector> collect;
        collect.indices = &triangles;
        for (const auto& set : mOriginal)
            set->accept(collect);
        osg::ref_ptr<osg::DrawElementsUInt> shown = new osg::DrawElementsUInt(GL_TRIANGLES);
        osg::ref_ptr<osg::DrawElementsUInt> selected = new osg::DrawElementsUInt(GL_TRIANGLES);
        // A triangle belongs to the id of its first vertex: triangle (4, 5, 6) follows the id of
        // vertex 4.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            unsigned id = (*mIds)[triangles[t]];
            if (!display->Shows(id))
                continue;
            shown->insert(shown->end(), triangles.begin() + t, triangles.begin() + t + 3);
            if (display->selected.count(id))
                selected->insert(selected->end(), triangles.begin() + t, triangles.begin() + t + 3);
        }
        // When no object shows, the tile is left with no primitive sets and draws nothing.
        if (!shown->empty())
            geometry.addPrimitiveSet(shown);
        if (!selected->empty())
            mHighlight->addPrimitiveSet(selected);
        (*mHighlightColour)[0] = display->highlight;
        mHighlightColour->dirty();
        mHighlight->dirtyGLObjects();
        geometry.dirtyGLObjects();
    }

    osg::ref_ptr<osg::UIntArray> mIds;
    std::vector<osg::ref_ptr<osg::PrimitiveSet>> mOriginal;
    osg::ref_ptr<osg::Geometry> mHighlight;
    osg::ref_ptr<osg::Vec4Array> mHighlightColour;
    mutable osg::ref_ptr<const FeatureDisplay> mDisplay;
    mutable unsigned mVersion = 0;
};

// Returns a copy of the ids, only when they are bound per vertex and cover every vertex; otherwise
// null.
osg::UIntArray* IdsOf(const osg::Array* array, unsigned vertices)
{
    if (!array || array->getBinding() != osg::Array::BIND_PER_VERTEX || array->getNumElements() < vertices)
        return nullptr;
    if (const osg::UIntArray* ids = dynamic_cast<const osg::UIntArray*>(array))
        return new osg::UIntArray(*ids);
    // Some writers store the ids as floats.
    if (const osg::FloatArray* values = dynamic_cast<const osg::FloatArray*>(array)) {
        osg::ref_ptr<osg::UIntArray> ids = new osg::UIntArray(values->size());
        for (size_t i = 0; i < values->size(); ++i)
            (*ids)[i] = (*values)[i] < 0.0f ? 0u : unsigned((*values)[i] + 0.5f);
        return ids.release();
    }
    return nullptr;
}

} // namespace

void KeepFeatureIds(osg::Geometry& geometry)
{
    const osg::Array* positions = geometry.getVertexArray();
    unsigned vertices = positions ? positions->getNumElements() : 0;
    osg::ref_ptr<osg::UIntArray> ids = IdsOf(geometry.getSecondaryColorArray(), vertices);
    if (!ids || vertices == 0)
        return;
    // The ids leave the arrays sent to the driver and live on only in the callback.
    geometry.setSecondaryColorArray(nullptr);
    geometry.setCullCallback(new FeatureIds(geometry, ids.get()));
}

bool FeatureIdOf(const osg::Drawable& drawable, unsigned vertex, unsigned& id)
{
    // Only geometries passed through KeepFeatureIds carry this callback. A vertex beyond the ids
    // gives false.
    const FeatureIds* ids = dynamic_cast<const FeatureIds*>(drawable.getCullCallback());
    if (!ids || vertex >= ids->Ids().size())
        return false;
    id = ids->Ids()[vertex];
    return true;
}

void UpdateFeatureDisplay(osg::Group& layer, const Selection3D& selection, const std::vector<int>& listed,
                          bool onlyListed)
{
    // Created on the first call and attached as the layer's user data, where the FeatureIds of the
    // layer's tiles find it.
    FeatureDisplay* display = dynamic_cast<FeatureDisplay*>(layer.getUserData());
    if (!display) {
        display = new FeatureDisplay;
        layer.setUserData(display);
    }
    std::set<unsigned> selected;
    for (int i = 0; i < selection.GetCount(); ++i)
        selected.insert(unsigned(selection.GetItem(i)));
    std::set<unsigned> listedIds(listed.begin(), listed.end());
    osg::Vec4 highlight = UnpackColour(selection.GetStyle3D()->GetFillForeColor());
    // When nothing has changed, the version stays the same, so no tile cuts again.
    if (selected == display->selected && listedIds == display->listed && onlyListed == display->onlyListed &&
        highlight == display->highlight)
        return;
    display->selected.swap(selected);
    display->listed.swap(listedIds);
    display->onlyListed = onlyListed;
    display->highlight = highlight;
    // The new version makes every tile of the layer cut again at its next cull.
    ++display->version;
}
