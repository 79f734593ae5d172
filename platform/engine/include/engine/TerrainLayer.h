// The scene's terrain layer: a height grid that raises the globe over its bounds.
#pragma once

#include <engine/EngineTypes.h>
#include <engine/LayerNode.h>

#include <base/NerqUnicodeString.h>

#include <string>

class TerrainLayer
{
public:
    // An empty handle object: it wraps no terrain and every call on it is harmless.
    TerrainLayer();
    TerrainLayer(const std::string& name, const std::string& dataName, const std::string& source);
    ~TerrainLayer();
    TerrainLayer(const TerrainLayer&) = delete;
    TerrainLayer& operator=(const TerrainLayer&) = delete;

    bool IsValid() const { return mBody.IsValid(); }
    NerqUnicodeString GetName() const;
    const std::string& GetNameUtf8() const { return mName; }
    const std::string& GetDataName() const { return mDataName; }
    const std::string& GetSource() const { return mSource; }
    Rectangle2DPtr GetBounds() const { return mBody.GetBounds(); }
    bool GetIsVisible() const { return mVisible; }
    void SetIsVisible(bool visible);

    // Engine side, as for Layer3D.
    void Attach(osg::Node* node, const Rectangle2D& bounds);
    osg::Node* GetNode() const { return mBody.GetNode(); }
    void Detach();

private:
    std::string mName;
    std::string mDataName;
    std::string mSource;
    bool mVisible = true;
    LayerNode mBody;
};
