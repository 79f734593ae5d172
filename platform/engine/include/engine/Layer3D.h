// One 3D layer of the scene (model cache, image cache, online map or service): its display
// properties and, while it is part of the scene, the scene-graph node that draws it.
#pragma once

#include <engine/EngineTypes.h>
#include <engine/LayerNode.h>

#include <base/NerqUnicodeString.h>

#include <string>
#include <vector>

class Layer3D
{
public:
    // An empty handle object: it wraps no layer (IsValid is false) and every call on it is harmless.
    Layer3D();
    Layer3D(const std::string& name, const std::string& dataName, const std::string& source, int type);
    ~Layer3D();
    Layer3D(const Layer3D&) = delete;
    Layer3D& operator=(const Layer3D&) = delete;

    // True while the handle wraps a layer of the scene; false for a refused or removed layer.
    bool IsValid() const { return mBody.IsValid(); }

    NerqUnicodeString GetName() const;
    const std::string& GetNameUtf8() const { return mName; }
    const std::string& GetDataName() const { return mDataName; }
    // The file path or URL the layer was made from.
    const std::string& GetSource() const { return mSource; }
    int GetType() const { return mType; }
    Rectangle2DPtr GetBounds() const { return mBody.GetBounds(); }

    bool GetIsVisible() const { return mVisible; }
    void SetIsVisible(bool visible);
    bool GetIsShadowEnable() const { return mShadowEnable; }
    void SetIsShadowEnable(bool enable);
    bool GetIsSelectable() const { return mSelectable; }
    void SetIsSelectable(bool selectable) { mSelectable = selectable; }
    bool GetIsAlwaysRender() const { return mAlwaysRender; }
    void SetIsAlwaysRender(bool always) { mAlwaysRender = always; }
    bool GetIsBackgroundTransparent() const { return mBackgroundTransparent; }
    void SetIsBackgroundTransparent(bool transparent) { mBackgroundTransparent = transparent; }
    // Opacity in percent, 0 (transparent) to 100 (opaque); other values are clamped.
    int GetOpaqueRate() const { return mOpaqueRate; }
    void SetOpaqueRate(int rate);
    // The layer shows while the eye's height above the sphere lies between these, in metres;
    // a highest altitude of 0 or less sets no upper limit.
    double GetMinVisibleAltitude() const { return mMinVisibleAltitude; }
    void SetMinVisibleAltitude(double altitude);
    double GetMaxVisibleAltitude() const { return mMaxVisibleAltitude; }
    void SetMaxVisibleAltitude(double altitude);
    // Which texture level is loaded: the coarsest, the next finer or the finest.
    void SetLoadTextureLOD(bool coarse, bool finer, bool finest);
    void GetLoadTextureLOD(bool& coarse, bool& finer, bool& finest) const;
    // 1 draws both sides, 2 culls clockwise faces, 3 culls counter-clockwise faces.
    unsigned int GetCullMode() const { return mCullMode; }
    void SetCullMode(unsigned int mode);
    // With visible true only the listed objects show; with false the listed objects are hidden;
    // an empty list with false shows everything again.
    bool SetObjectVisible(const std::vector<int>& ids, bool visible);
    const std::vector<int>& GetObjectVisibleIds() const { return mObjectIds; }
    bool GetObjectVisibleFlag() const { return mObjectsVisible; }

    GeoStyle3DPtr GetStyle3D() const { return mStyle; }
    Selection3DPtr GetSelection3D() const { return mSelection; }
    // Applies the style and the selection to the drawing; counted so that callers can see it happened.
    void Refresh();
    int GetRefreshCount() const { return mRefreshCount; }

    // Engine side: the node that draws the layer and the bounds it covers.
    void Attach(osg::Node* node, const Rectangle2D& bounds);
    osg::Node* GetNode() const { return mBody.GetNode(); }
    // Marks the layer removed: the handle stays usable but wraps nothing.
    void Detach();
    // Brings the drawn selection and the shown objects up to date; cheap when nothing changed.
    void SyncSelection();

private:
    // The list names a layer when it joins it (Layer3Ds keeps names unique).
    friend class Layer3Ds;
    void Rename(const std::string& name) { mName = name; }

    void ApplyDisplayState();

    std::string mName;
    std::string mDataName;
    std::string mSource;
    int mType = 0;

    bool mVisible = true;
    bool mShadowEnable = false;
    bool mSelectable = true;
    bool mAlwaysRender = false;
    bool mBackgroundTransparent = false;
    int mOpaqueRate = 100;
    double mMinVisibleAltitude = 0.0;
    double mMaxVisibleAltitude = 0.0;
    bool mTextureLOD[3] = {false, false, true};
    unsigned int mCullMode = 1;
    std::vector<int> mObjectIds;
    bool mObjectsVisible = false;
    int mRefreshCount = 0;

    GeoStyle3DPtr mStyle;
    Selection3DPtr mSelection;
    LayerNode mBody;
};
