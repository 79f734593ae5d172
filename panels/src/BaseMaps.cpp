// The base-map strip: its tiles and the switch between base maps.
#include <panels/BaseMaps.h>

#include <panels/PanelFrame.h>
#include <panels/PixmapLabel.h>

#include "ServiceSettings.h"

#include <app/EarthController.h>

#include <engine/CacheConfigue.h>
#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3DURLParam.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <base/NerqVariant.h>

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

namespace {

// key is what the click handler matches, stored as the tile's scene and layer name; image is the
// tile picture; caption is the text under it.
struct BaseMapTile
{
    const char* key;
    const char* image;
    const char* caption;
};

// In column order, which is also the order of BaseMaps::Map.
const BaseMapTile kTiles[] = {
    {"Image", ":/Resources/Image.png", "Image"},
    {"Tianditu", ":/Resources/tianditu.png", "天地图"},
    {"BingMaps", ":/Resources/Bing.png", "BingMaps"},
    {"OpenStreetMaps", ":/Resources/OSM.png", "OpenStreetMaps"},
};

// The chosen map's caption is blue and the others are white; MarkChosen keeps exactly one caption
// blue.
const char* const kChosenStyle = "color:rgb(72, 118, 255)";
const char* const kOtherStyle = "color:white";

// Used both as the layer names given to the engine and as the tile keys compared on a click.
const char* const kBingName = "BingMaps";
const char* const kOsmName = "OpenStreetMaps";

// Turns a name into the variant key that GetItem and RemoveAt use to look up layers.
NerqVariant NameKey(const std::string& name)
{
    return NerqVariant(NerqUnicodeString().FromStd(name));
}

// The layer of that name in the list; null when there is none.
Layer3DPtr FindLayer(const Layer3Ds& layers, const std::string& name)
{
    // An empty name, such as mTiandituLayerName before a layer was first made, finds nothing
    // without asking the list.
    if (name.empty())
        return Layer3DPtr();
    const Layer3DPtr found = layers.GetItem(NameKey(name), false);
    // A layer that exists but reports itself invalid counts as absent, so callers create a fresh
    // one.
    return found && found->IsValid() ? found : Layer3DPtr();
}

} // namespace

// The panel starts hidden. The translucent-background attribute together with paintEvent gives the
// see-through frame. connectSlotsByName runs before any tile exists, so BuildTiles connects the
// tiles explicitly, and it must run after mGrid is made because it adds into it.
BaseMaps::BaseMaps(QWidget* parent) : QWidget(parent)
{
    setObjectName("BaseMaps");
    resize(386, 122);
    setWindowTitle("BaseMaps");
    QGridLayout* outer = new QGridLayout(this);
    outer->setObjectName("gridLayout_2");
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    mGrid = new QGridLayout;
    mGrid->setObjectName("gridLayout");
    mGrid->setSpacing(6);
    outer->addLayout(mGrid, 0, 0);
    QMetaObject::connectSlotsByName(this);

    SetPanelWindowFlags(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(true);
    hide();
    BuildTiles();
}

// Every tile gets kNeverSelectedId and never a selected id, so no tile stays large after the mouse
// leaves; only the caption colour shows which map is chosen, and the Image caption starts blue.
// The key goes in as both scene and layer name, with an empty URL.
void BaseMaps::BuildTiles()
{
    for (int column = 0; column < MapCount; ++column) {
        const BaseMapTile& map = kTiles[column];
        PixmapLabel* tile = new PixmapLabel(map.image, QString(), map.key, map.key, this);
        tile->SetLabelId(PixmapLabel::kNeverSelectedId);
        QLabel* caption = new QLabel(map.caption, this);
        caption->setStyleSheet(column == ImageMap ? kChosenStyle : kOtherStyle);
        caption->setAlignment(Qt::AlignCenter);
        caption->setMinimumHeight(20);
        caption->setMaximumHeight(20);
        QVBoxLayout* layout = new QVBoxLayout;
        layout->addWidget(tile);
        layout->addWidget(caption);
        mGrid->addLayout(layout, 0, column);
        tile->ShowNormal();
        connect(tile, SIGNAL(clicked(PixmapLabel*)), this, SLOT(PixmapLabel_clicked(PixmapLabel*)));
        mCaptions[column] = caption;
    }
}

void BaseMaps::GetEarthController(EarthController* pEarthController)
{
    mEarthController = pEarthController;
}

void BaseMaps::PixmapLabel_clicked(PixmapLabel* click)
{
    // The click needs a view, a scene and its layer list; without them it does nothing.
    Scene* scene = mEarthController ? mEarthController->GetScene() : nullptr;
    if (!click || !scene || !scene->GetLayer3Ds())
        return;
    Layer3Ds& layers = *scene->GetLayer3Ds();
    const QString key = click->GetSceneName();

    Map chosen;
    Layer3DPtr layer;
    if (key == kBingName) {
        chosen = BingMap;
        layer = AddOnlineMap(layers, kBingName, LT_BingMaps, "basemaps/bing/url", "basemaps/bing/key");
    } else if (key == kOsmName) {
        chosen = OsmMap;
        layer = AddOnlineMap(layers, kOsmName, LT_OpenStreetMaps, "basemaps/osm/url", QString());
    } else if (key == "Tianditu") {
        chosen = TiandituMap;
        layer = AddTianditu(layers);
    } else if (key == "Image") {
        RemoveOtherMaps(layers, std::string());
        MarkChosen(ImageMap);
        return;
    } else {
        return;
    }
    // A map the engine refused changes nothing: the map shown before stays, and so do the captions.
    if (!layer)
        return;
    // Example: choosing BingMaps while OpenStreetMaps is shown adds or reuses the Bing layer,
    // removes OpenStreetMaps and any Tianditu layer, colours the Bing caption blue and flies to
    // the new layer's bounds.
    RemoveOtherMaps(layers, layer->GetNameUtf8());
    MarkChosen(chosen);
    scene->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 100);
    scene->Refresh();
}

// Reuses a valid layer that already has this name. Otherwise it reads the URL, and the key only
// when keyKey is not empty, from the settings and asks the list to add the map. A failed or
// invalid add returns null, which leaves the current map in place.
Layer3DPtr BaseMaps::AddOnlineMap(Layer3Ds& layers, const std::string& name, int type, const QString& urlKey,
                                  const QString& keyKey)
{
    if (const Layer3DPtr shown = FindLayer(layers, name))
        return shown;
    const std::string url = ServiceSetting(urlKey).toStdString();
    const std::string key = keyKey.isEmpty() ? std::string() : ServiceSetting(keyKey).toStdString();
    const Layer3DPtr layer = layers.AddOnlineMap(name, type, url, key, true);
    return layer && layer->IsValid() ? layer : Layer3DPtr();
}

Layer3DPtr BaseMaps::AddTianditu(Layer3Ds& layers)
{
    // mTiandituLayerName is set only after a layer was created here, so the first call always goes
    // on to build one.
    if (const Layer3DPtr shown = FindLayer(layers, mTiandituLayerName))
        return shown;

    const QString endpoint = ServiceSetting("basemaps/tianditu/url");
    const QString token = ServiceSetting("basemaps/tianditu/token");
    if (endpoint.isEmpty() || token.isEmpty()) {
        // Without these the click would change nothing; the user has to learn where they go.
        const char* missing = token.isEmpty() ? "访问令牌（tianditu\\token）" : "服务地址（tianditu\\url）";
        QMessageBox::warning(this, QString::fromUtf8("底图设置"),
                             QString::fromUtf8("天地图缺少%1：请在设置文件 ~/.config/Dravelin/Velmor.conf 的 [basemaps] "
                                               "一节写入它，再选择天地图。")
                                 .arg(QString::fromUtf8(missing)),
                             QMessageBox::Ok);
        return Layer3DPtr();
    }
    QUrl url(endpoint);
    // The token goes in as the query tk=<token>, replacing any query the endpoint setting carried.
    url.setQuery("tk=" + token);

    CacheConfiguePtr cache = boost::make_shared<CacheConfigue>();
    cache->SetDPI(96.0);
    cache->SetImageType(147);
    Layer3DURLParamPtr param = boost::make_shared<Layer3DURLParam>();
    param->SetLayerURL(url.toString().toStdString());
    param->SetDataName("img");
    // The layer is named after the endpoint's host; that name, read back from the created layer,
    // is what later lookups and removal use.
    param->SetLayerName(url.host().toStdString());
    param->SetLayerType(LT_WMTS);
    param->SetCacheConfigue(cache);

    const Layer3DPtr layer = layers.CreateLayer3D(param);
    if (!layer || !layer->IsValid())
        return Layer3DPtr();
    layer->SetIsBackgroundTransparent(true);
    layers.Insert(layer, 0);
    mTiandituLayerName = layer->GetNameUtf8();
    return layer;
}

void BaseMaps::RemoveOtherMaps(Layer3Ds& layers, const std::string& keep)
{
    // Only the three online maps are ever removed. An empty name, meaning Tianditu was never
    // created, is skipped, and the map being kept survives.
    for (const std::string& name : {std::string(kBingName), std::string(kOsmName), mTiandituLayerName}) {
        if (!name.empty() && name != keep)
            layers.RemoveAt(NameKey(name));
    }
}

void BaseMaps::MarkChosen(Map map)
{
    for (int i = 0; i < MapCount; ++i)
        mCaptions[i]->setStyleSheet(i == map ? kChosenStyle : kOtherStyle);
}

// Paints the frame over the whole widget; the tiles and captions are children drawn on top of it.
void BaseMaps::paintEvent(QPaintEvent*)
{
    PaintTranslucentFrame(this);
}
