// The main window's layer tree: loading layers from local caches and scene services, listing
// them under their groups, showing, hiding, flying to and removing them.
#include <app/Velmor_Qt.h>

#include <app/EarthController.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3DServiceInfo.h>
#include <engine/Layer3DServicesList.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/TerrainLayer.h>
#include <engine/TerrainLayers.h>

#include <base/NerqMBString.h>
#include <base/NerqUnicodeString.h>

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

namespace {

const char* const kRootText = "图层列表";
// The group captions also serve as the strings LayerIsVisible and RemoveLayer compare a leaf's
// parent text with, so a group is renamed by changing it here alone.
const char* const kS3MGroupText = "S3M图层";
const char* const kImageGroupText = "影像图层";
const char* const kTerrainGroupText = "地形图层";

// Each is shown through ShowLoadWarning; kOneTerrainOnly is the text for any terrain that fails to
// load, whatever the cause.
const char* const kNoServiceUrl = "加载失败!请确定服务地址正确！";
const char* const kNoScene = "加载失败!请确定服务地址、场景名称正确";
const char* const kNoLayer = "加载失败!请确定图层名称是否正确";
const char* const kOneTerrainOnly = "TIN地形只允许加载一个！";
const char* const kNoDemoScene =
    "加载失败!场景服务没有应答或没有该场景，请检查网络连接和设置 demos/host（~/.config/Dravelin/Velmor.conf）";

// No auto-tristate flag: the check links between root, groups and leaves come only from
// LayerTreeItemChange and updateparentItem.
const Qt::ItemFlags kItemFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Names come back from the engine as UTF-8.
std::string Utf8(const NerqUnicodeString& text)
{
    return text.ToStd(NerqMBString::UTF8);
}

QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const QString& text)
{
    QTreeWidgetItem* item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    item->setFlags(kItemFlags);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

} // namespace

void Velmor_Qt::SetupLayerTree()
{
    mLayerTree->adjustSize();
    setCursor(Qt::PointingHandCursor);
    mLayerTree->setStyleSheet("QTreeWidget{background-color:rgb(0,0,0);font-size:17px;color:white;}");
    mLayerTree->setWindowOpacity(0.5);
    mLayerTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clearing first leaves the root and its three groups as the only items, and the member
    // pointers hold them from here on; RemoveLayerAll deletes only their children.
    mLayerTree->clear();
    mLayerTree->setHeaderHidden(true);

    mRootItem = new QTreeWidgetItem(mLayerTree);
    mRootItem->setText(0, Text(kRootText));
    mRootItem->setFlags(kItemFlags);
    mRootItem->setCheckState(0, Qt::Unchecked);
    mS3MGroup = NewItem(mRootItem, Text(kS3MGroupText));
    mImageGroup = NewItem(mRootItem, Text(kImageGroupText));
    mTerrainGroup = NewItem(mRootItem, Text(kTerrainGroupText));
    mLayerTree->hide();
}

void Velmor_Qt::ConnectLayerTree()
{
    // itemChanged drives check propagation and itemClicked applies a leaf's check to its layer, so
    // a click that toggles a checkbox reaches both slots.
    connect(mLayerTree, SIGNAL(itemChanged(QTreeWidgetItem*, int)), this, SLOT(LayerTreeItemChange(QTreeWidgetItem*, int)));
    connect(mLayerTree, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this, SLOT(LayerIsVisible(QTreeWidgetItem*, int)));
    connect(mLayerTree, SIGNAL(customContextMenuRequested(QPoint)), this,
            SLOT(on_LayerTreeWidget_customContextMenuRequested(QPoint)));
}

void Velmor_Qt::CreateContextActions()
{
    mRemoveLayerAction = new QAction(Text("移除图层"), this);
    connect(mRemoveLayerAction, SIGNAL(triggered()), this, SLOT(RemoveLayer()));
    mRemoveAllAction = new QAction(Text("移除所有图层"), this);
    connect(mRemoveAllAction, SIGNAL(triggered()), this, SLOT(RemoveLayerAll()));
    mAddLayersAction = new QAction(Text("加载图层"), this);
    connect(mAddLayersAction, SIGNAL(triggered()), this, SLOT(On_AddLayers_Triggered()));
    mLayerAttributeAction = new QAction(Text("图层属性"), this);
    connect(mLayerAttributeAction, SIGNAL(triggered()), this, SLOT(On_LayerAttribute_Triggered()));
}

void Velmor_Qt::ShowLoadWarning(const char* text)
{
    QMessageBox::warning(this, Text("图层加载"), Text(text), QMessageBox::Ok, QMessageBox::NoButton);
}

NerqVariant Velmor_Qt::LayerKey(const QTreeWidgetItem* item)
{
    NerqUnicodeString name;
    // The tree text is the only key, so it must equal the engine's name for the layer exactly.
    name.FromStd(item->text(0).toStdString(), NerqMBString::UTF8);
    NerqVariant key;
    key.Set(name);
    return key;
}

QTreeWidgetItem* Velmor_Qt::FindLeaf(const QString& name, const QTreeWidgetItem* group) const
{
    // Worked case: for the image group terrain is false, so the S3M and image groups are searched
    // and the terrain group skipped; a name already under S3M therefore blocks an image entry of
    // the same name.
    const bool terrain = group == mTerrainGroup;
    for (QTreeWidgetItem* listed : {mTerrainGroup, mS3MGroup, mImageGroup})
        if ((listed == mTerrainGroup) == terrain)
            for (int i = 0; i < listed->childCount(); ++i)
                if (listed->child(i)->text(0) == name)
                    return listed->child(i);
    return nullptr;
}

void Velmor_Qt::AddlayerToList(int type, std::string name)
{
    // Turns the view's updates back on; the panels and the tree's menu switch them off when
    // opened.
    mEarthController->setUpdatesEnabled(true);
    const QString text = QString::fromStdString(name);
    mLayerTree->expandAll();

    QTreeWidgetItem* group = nullptr;
    switch (type) {
    case LT_Image: group = mImageGroup; break;
    case LT_Terrain: group = mTerrainGroup; break;
    case LT_Model: case LT_ModelCache: group = mS3MGroup; break;
    default: return;
    }
    // The engine names each layer of a list once, so a name already listed there is this
    // layer's entry. A terrain and a 3D layer of one name live in two lists and get an entry
    // each: a drawn layer without one could be neither hidden nor removed on its own.
    if (FindLeaf(text, group))
        return;
    // Checking the group emits itemChanged before the new leaf exists; if the group was unchecked
    // or partial, LayerTreeItemChange then checks and shows every leaf it already had.
    group->setCheckState(0, Qt::Checked);
    QTreeWidgetItem* leaf = new QTreeWidgetItem(group);
    leaf->setText(0, text);
    leaf->setFlags(kItemFlags);
    // Setting the leaf's check fires itemChanged too, so updateparentItem recounts the group's
    // leaves and sets its state from them.
    leaf->setCheckState(0, Qt::Checked);
}

void Velmor_Qt::AddLocalLayer(QString filepath)
{
    Scene* scene = mEarthController->GetScene();
    if (!scene)
        return;
    Layer3DsPtr layers = scene->GetLayer3Ds();
    TerrainLayersPtr terrains = scene->GetTerrainLayers();
    // Worked case: "/data/city.v2.scp" gives suffix "scp" and baseName "city", since
    // QFileInfo::baseName stops at the first dot.
    const QFileInfo info(filepath);
    const QString suffix = info.suffix();
    const std::string baseName = info.baseName().toStdString();

    if (suffix == "sct") {
        // A local terrain gets the file's base name for both name arguments and is listed under
        // that name, not under a name read back from the engine.
        mCurrentTerrain = terrains->Add_LocalTerrain(filepath.toStdString(), baseName, baseName);
        if (!mCurrentTerrain || !mCurrentTerrain->IsValid()) {
            ShowLoadWarning(kOneTerrainOnly);
            return;
        }
        AddlayerToList(LT_Terrain, baseName);
        return;
    }

    mCurrentLayer = layers->Add_LocalLayer(filepath.toStdString(), baseName, baseName);
    // A cache the engine cannot open is left out of the tree without a word.
    if (!mCurrentLayer || !mCurrentLayer->IsValid())
        return;
    // The suffix can override the engine's type: scp lists under the S3M group and sci3d under the
    // image group; other suffixes keep the engine's type, and AddlayerToList drops types it has no
    // group for.
    int type = mCurrentLayer->GetType();
    if (suffix == "scp")
        type = LT_ModelCache;
    else if (suffix == "sci3d")
        type = LT_Image;
    AddlayerToList(type, Utf8(mCurrentLayer->GetName()));
}

// The second argument is not read; every layer of the named scene is loaded.
void Velmor_Qt::AddOnlineLayer(std::string url, std::string, std::string scenename)
{
    if (!mEarthController)
        return;
    // Reset before each load, so only a cancel made during this load silences its warnings.
    mServiceLoadingCancelled = false;
    // A demo scene gives the user nothing to correct in the panel: say that the service failed.
    if (!LoadOnlineScene(url, scenename) && !mServiceLoadingCancelled)
        ShowLoadWarning(kNoDemoScene);
}

void Velmor_Qt::CancelServiceLoading()
{
    // Set before cancelling, so failures the cancel causes in the running load find the flag and
    // stay silent.
    mServiceLoadingCancelled = true;
    mEarthController->GetSceneControl()->CancelLoading();
}

void Velmor_Qt::AddCustomLayer(QString url, QString layername, QString scenename, Qt::CheckState state)
{
    if (url.isEmpty()) {
        ShowLoadWarning(kNoServiceUrl);
        return;
    }
    mServiceLoadingCancelled = false;
    const std::string serviceUrl = url.toStdString();
    // The scene's layer list is loaded here to check the address and scene name; the unchecked
    // path loads it a second time inside LoadOnlineScene, whose result is not read.
    Layer3DServicesListPtr services = mEarthController->GetSceneControl()->GetLayer3DServicesList();
    if (!services->Load(serviceUrl, scenename.toStdString())) {
        if (!mServiceLoadingCancelled)
            ShowLoadWarning(kNoScene);
        return;
    }
    // An unchecked state loads every layer of the scene; otherwise only the layer with the typed
    // name is loaded.
    if (state == Qt::Unchecked) {
        LoadOnlineScene(serviceUrl, scenename.toStdString());
        return;
    }
    // The typed name goes through the local 8-bit code page, UTF-8 on this platform.
    NerqUnicodeString name;
    name.FromMBString(NerqMBString(layername.toUtf8().toStdString()));
    NerqVariant key;
    key.Set(name);
    LoadOnlineLayer(serviceUrl, services->GetItem(key));
}

bool Velmor_Qt::LoadOnlineScene(std::string url, std::string scenename)
{
    Layer3DServicesListPtr services = mEarthController->GetSceneControl()->GetLayer3DServicesList();
    // False only when the list fails to load; layers that then fail each raise their own warning
    // and do not change the result.
    if (!services->Load(url, scenename))
        return false;
    // Worked case: a scene with 3 layers gives indices 0, 1 and 2, each loaded, flown to and
    // listed in turn, so the camera ends on the last one that loaded.
    for (int i = 0; i < services->GetCount(); ++i) {
        NerqVariant index;
        index.Set(i);
        LoadOnlineLayer(url, services->GetItem(index));
    }
    return true;
}

void Velmor_Qt::LoadOnlineLayer(std::string url, Layer3DServiceInfoPtr player3Dserviceinfo)
{
    // A name the service does not list gives no usable item.
    if (!player3Dserviceinfo || player3Dserviceinfo->GetType() < 0) {
        ShowLoadWarning(kNoLayer);
        return;
    }
    Scene* scene = mEarthController->GetScene();
    const std::string name = Utf8(player3Dserviceinfo->GetName());
    const std::string dataName = Utf8(player3Dserviceinfo->GetDataName());
    const int type = player3Dserviceinfo->GetType();

    if (type == LT_Terrain) {
        mCurrentTerrain = scene->GetTerrainLayers()->CreateTerrainLayer(url, name, dataName);
        if (!mCurrentTerrain || !mCurrentTerrain->IsValid()) {
            if (!mServiceLoadingCancelled)
                ShowLoadWarning(kOneTerrainOnly);
            return;
        }
        FlyToTerrainBounds(mCurrentTerrain);
        AddlayerToList(LT_Terrain, name);
        return;
    }
    mCurrentLayer = scene->GetLayer3Ds()->Add(url, name, dataName, type);
    if (!mCurrentLayer || !mCurrentLayer->IsValid()) {
        if (!mServiceLoadingCancelled)
            ShowLoadWarning(kNoLayer);
        return;
    }
    FlyToLayerBounds(mCurrentLayer);
    // A name already listed gave the layer a name of its own.
    AddlayerToList(type, Utf8(mCurrentLayer->GetName()));
}

void Velmor_Qt::FlyToBounds(const Rectangle2DPtr& bounds)
{
    Scene* scene = mEarthController->GetScene();
    scene->GetFlyingOperator()->FlyToBounds(bounds, 100);
    scene->Refresh();
}

void Velmor_Qt::FlyToLayerBounds(Layer3DPtr player)
{
    if (player && player->IsValid())
        FlyToBounds(player->GetBounds());
}

void Velmor_Qt::FlyToTerrainBounds(TerrainLayerPtr pTerrain)
{
    if (pTerrain && pTerrain->IsValid())
        FlyToBounds(pTerrain->GetBounds());
}

void Velmor_Qt::LayerIsVisible(QTreeWidgetItem* item, int)
{
    // The root has no parent, and a group's parent is the root, whose text matches no group
    // caption, so only leaves get through the branches below.
    if (!item || !item->parent())
        return;
    const NerqVariant key = LayerKey(item);
    const QString group = item->parent()->text(0);
    const bool visible = item->checkState(0) != Qt::Unchecked;
    // Every click flies the camera to the layer, whether it is being shown or hidden, and then
    // applies the check state.
    Scene* scene = mEarthController->GetScene();
    if (group == Text(kTerrainGroupText)) {
        mCurrentTerrain = scene->GetTerrainLayers()->GetItem(key);
        FlyToTerrainBounds(mCurrentTerrain);
        if (mCurrentTerrain)
            mCurrentTerrain->SetIsVisible(visible);
    } else if (group == Text(kS3MGroupText) || group == Text(kImageGroupText)) {
        mCurrentLayer = scene->GetLayer3Ds()->GetItem(key, false);
        FlyToLayerBounds(mCurrentLayer);
        if (mCurrentLayer)
            mCurrentLayer->SetIsVisible(visible);
    }
}

void Velmor_Qt::LayerTreeItemChange(QTreeWidgetItem* item, int)
{
    // PartiallyChecked comes only from updateparentItem recounting a group, so it must not be
    // pushed down to the leaves.
    const Qt::CheckState state = item->checkState(0);
    if (state == Qt::PartiallyChecked)
        return;
    // The loop uses the state read on entry: each child's change re-enters this slot as a leaf and
    // moves the parent through partial states, which return at once. LayerIsVisible is called
    // directly because setCheckState raises no click.
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            child->setCheckState(0, state);
            LayerIsVisible(child, 0);
        }
        return;
    }
    updateparentItem(item);
}

void Velmor_Qt::updateparentItem(QTreeWidgetItem* item)
{
    QTreeWidgetItem* parent = item->parent();
    if (!parent)
        return;
    // Worked case: with 3 leaves of which 2 are checked, the group becomes PartiallyChecked; 0
    // gives Unchecked and 3 gives Checked. A partial child counts as unchecked.
    int checked = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->checkState(0) == Qt::Checked)
            ++checked;
    // Setting the group to Checked or Unchecked re-enters LayerTreeItemChange, which pushes that
    // same state to leaves that already hold it.
    if (checked == 0)
        parent->setCheckState(0, Qt::Unchecked);
    else if (checked < parent->childCount())
        parent->setCheckState(0, Qt::PartiallyChecked);
    else
        parent->setCheckState(0, Qt::Checked);
}

void Velmor_Qt::on_LayerTreeWidget_customContextMenuRequested(QPoint pos)
{
    mEarthController->setUpdatesEnabled(false);
    QTreeWidgetItem* item = mLayerTree->itemAt(pos);
    if (!item)
        return;

    QMenu menu;
    // The menu depends on where the item sits: the root offers add and remove-all, a model or
    // image leaf offers remove and properties, and a terrain leaf offers remove only.
    if (item == mRootItem) {
        menu.addAction(mAddLayersAction);
        menu.addAction(mRemoveAllAction);
    } else if (item->parent() == mImageGroup || item->parent() == mS3MGroup) {
        menu.addAction(mRemoveLayerAction);
        menu.addAction(mLayerAttributeAction);
    } else if (item->parent() == mTerrainGroup) {
        menu.addAction(mRemoveLayerAction);
    } else {
        return;   // a group has no menu
    }
    menu.exec(QCursor::pos());
}

void Velmor_Qt::UncheckIfEmpty(QTreeWidgetItem* group)
{
    if (group->childCount() == 0)
        group->setCheckState(0, Qt::Unchecked);
}

void Velmor_Qt::RemoveLayer()
{
    mEarthController->setUpdatesEnabled(true);
    QTreeWidgetItem* item = mLayerTree->currentItem();
    // Only a leaf stands for a layer; with the root, a group or nothing chosen there is
    // nothing to remove.
    QTreeWidgetItem* group = item ? item->parent() : nullptr;
    if (group != mTerrainGroup && group != mS3MGroup && group != mImageGroup)
        return;
    const NerqVariant key = LayerKey(item);
    Scene* scene = mEarthController->GetScene();
    // Only a successful engine removal deletes the tree item, so a layer the engine still holds
    // keeps its entry.
    if (group->text(0) == Text(kTerrainGroupText)) {
        if (scene->GetTerrainLayers()->RemoveAt(key))
            delete item;
        UncheckIfEmpty(mTerrainGroup);
        return;
    }
    if (scene->GetLayer3Ds()->RemoveAt(key))
        delete item;
    // Both 3D groups are checked, because the model and image groups share one engine list and the
    // leaf may have come from either.
    UncheckIfEmpty(mS3MGroup);
    UncheckIfEmpty(mImageGroup);
    // Runs after the 3D removal, so the layer-properties panel drops a layer that has just become
    // invalid.
    ReleaseRemovedLayer();
}

void Velmor_Qt::RemoveLayerAll()
{
    mEarthController->setUpdatesEnabled(true);
    Scene* scene = mEarthController->GetScene();
    // The engine lists are cleared first; takeChildren detaches every leaf before deletion, and
    // the groups themselves remain.
    scene->GetTerrainLayers()->RemoveAll();
    scene->GetLayer3Ds()->RemoveAll();
    for (QTreeWidgetItem* group : {mTerrainGroup, mImageGroup, mS3MGroup}) {
        qDeleteAll(group->takeChildren());
        group->setCheckState(0, Qt::Unchecked);
    }
    ReleaseRemovedLayer();
}
