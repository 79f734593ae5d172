// The base-map strip: four tiles that switch the globe between its own imagery, Tianditu, Bing
// Maps and OpenStreetMap. It adds and removes the base-map layers in the engine itself.
#pragma once

#include <engine/EngineTypes.h>

#include <QWidget>

#include <string>

class EarthController;
class PixmapLabel;
class QGridLayout;
class QLabel;

class BaseMaps : public QWidget
{
    Q_OBJECT

public:
    explicit BaseMaps(QWidget* parent = nullptr);

public slots:
    void GetEarthController(EarthController* pEarthController);

private slots:
    void PixmapLabel_clicked(PixmapLabel* click);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum Map { ImageMap, TiandituMap, BingMap, OsmMap, MapCount };

    void BuildTiles();
    // The new base map's layer: an online map, or the Tianditu layer inserted at the bottom.
    // Null when the engine refused it; a map shown already is reused, not added again.
    Layer3DPtr AddOnlineMap(Layer3Ds& layers, const std::string& name, int type, const QString& urlKey,
                            const QString& keyKey);
    Layer3DPtr AddTianditu(Layer3Ds& layers);
    // Removes every base-map layer but the one named keep.
    void RemoveOtherMaps(Layer3Ds& layers, const std::string& keep);
    void MarkChosen(Map map);

    EarthController* mEarthController = nullptr;
    QGridLayout* mGrid = nullptr;
    QLabel* mCaptions[MapCount] = {};
    // The name the engine gave the Tianditu layer this panel created; empty before.
    std::string mTiandituLayerName;
};
