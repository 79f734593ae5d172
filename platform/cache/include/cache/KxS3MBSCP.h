// The JSON cache profile of an S3MB tile set (.scp): where the tile set
// stands, how far it reaches, its root tiles with their boxes, and the
// settings copied from a source profile. Written and read back; the layout
// is described in docs/s3mb-cache-profile.md.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqPoint.h>
#include <base/NerqRect2D.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class KxPrjCoordSys;

class KxS3MBSCP {
public:
    struct Tile {
        NerqUnicodeString url;
        // Empty when the tile's extent is unknown.
        KxBoundingBox box;
    };

    void SetAsset(const NerqUnicodeString& asset) { m_strAsset = asset; }
    const NerqUnicodeString& GetAsset() const { return m_strAsset; }
    void SetVersion(float version) { m_fVersion = version; }
    std::optional<float> GetVersion() const { return m_fVersion; }
    // 3 for point clouds.
    void SetDataType(int type) { m_nDataType = type; }
    std::optional<int> GetDataType() const { return m_nDataType; }
    // 1 when finer tiles add to coarser ones instead of replacing them.
    void SetLODType(int type) { m_nLODType = type; }
    std::optional<int> GetLODType() const { return m_nLODType; }
    // 0 for a quadtree.
    void SetPyramidSplitType(int type) { m_nPyramidSplitType = type; }
    std::optional<int> GetPyramidSplitType() const { return m_nPyramidSplitType; }

    // Adds a key and its text; a key added before gets the new text in its place.
    void AddExtension(const NerqUnicodeString& key, const NerqUnicodeString& value);
    const std::vector<std::pair<NerqUnicodeString, NerqUnicodeString>>& GetExtensions() const { return m_Extensions; }
    // The text of key, or nothing.
    std::optional<NerqUnicodeString> GetExtension(const NerqUnicodeString& key) const;

    void SetPosition(const NerqPoint3D& position) { m_Position = position; }
    const NerqPoint3D& GetPosition() const { return m_Position; }
    // Left west, top north, right east, bottom south, in degrees.
    void SetGeoBounds(const NerqRect2D& bounds) { m_GeoBounds = bounds; }
    std::optional<NerqRect2D> GetGeoBounds() const { return m_GeoBounds; }

    void SetHeightMax(double height) { m_dHeightMax = height; }
    void SetHeightMin(double height) { m_dHeightMin = height; }
    std::optional<double> GetHeightMax() const { return m_dHeightMax; }
    std::optional<double> GetHeightMin() const { return m_dHeightMin; }
    void SetWCategoryMax(double category) { m_dWCategoryMax = category; }
    void SetWCategoryMin(double category) { m_dWCategoryMin = category; }
    std::optional<double> GetWCategoryMax() const { return m_dWCategoryMax; }
    std::optional<double> GetWCategoryMin() const { return m_dWCategoryMin; }

    void SetPointCloudLayers(const std::vector<NerqUnicodeString>& layers) { m_PointCloudLayers = layers; }
    const std::vector<NerqUnicodeString>& GetPointCloudLayers() const { return m_PointCloudLayers; }
    void SetAttachFile(const std::vector<NerqUnicodeString>& files) { m_AttachFiles = files; }
    const std::vector<NerqUnicodeString>& GetAttachFile() const { return m_AttachFiles; }
    void SetGlobalLevels(const std::vector<int>& levels) { m_GlobalLevels = levels; }
    const std::vector<int>& GetGlobalLevels() const { return m_GlobalLevels; }

    // Keeps the system as its EPSG code and WKT; null or an invalid system
    // removes it.
    void SetCoordSys(const KxPrjCoordSys* pCoordSys);
    // -1 when the profile names no EPSG code.
    int GetCoordSysEPSG() const { return m_nCoordSysEPSG; }
    // Empty when the profile names no system.
    const NerqUnicodeString& GetCoordSysWKT() const { return m_strCoordSysWKT; }

    // One tile per name, in order; tile i gets box i when there is one, and
    // no extent otherwise.
    void SetTiles(const std::vector<NerqUnicodeString>& names, const std::vector<KxBoundingBox>& boxes);
    void SetTiles(const NERQ::NerqArray<NerqUnicodeString>& names, const std::vector<KxBoundingBox>& boxes);
    const std::vector<Tile>& GetTiles() const { return m_Tiles; }

    // The profile as indented JSON. False, and text untouched, when a number
    // is infinite or NaN: such a profile would not read back.
    bool ToJsonText(std::string& text) const;
    // Replaces the whole profile by the one in text; false (and the profile
    // emptied) when text is not a JSON object.
    bool FromJsonText(const std::string& text);

    // Write the JSON; false when a number is not finite or the file cannot
    // be written. Both write the same file.
    bool SaveToJsonFile(const NerqUnicodeString& path) const;
    bool SaveToFile(const NerqUnicodeString& path) const;
    // Read a profile written by either; false when the file cannot be read or
    // holds no JSON object.
    bool LoadFromJsonFile(const NerqUnicodeString& path);
    bool LoadFromFile(const NerqUnicodeString& path) { return LoadFromJsonFile(path); }

private:
    NerqUnicodeString m_strAsset;
    std::optional<float> m_fVersion;
    std::optional<int> m_nDataType;
    std::optional<int> m_nLODType;
    std::optional<int> m_nPyramidSplitType;
    std::vector<std::pair<NerqUnicodeString, NerqUnicodeString>> m_Extensions;
    NerqPoint3D m_Position;
    std::optional<NerqRect2D> m_GeoBounds;
    std::optional<double> m_dHeightMax;
    std::optional<double> m_dHeightMin;
    std::optional<double> m_dWCategoryMax;
    std::optional<double> m_dWCategoryMin;
    std::vector<NerqUnicodeString> m_PointCloudLayers;
    std::vector<NerqUnicodeString> m_AttachFiles;
    std::vector<int> m_GlobalLevels;
    int m_nCoordSysEPSG = -1;
    NerqUnicodeString m_strCoordSysWKT;
    std::vector<Tile> m_Tiles;
};
