// The main window's floating panels: creating them, the tool strip over the view that shows
// and hides them, the connections between them and the window, and the layer-properties panel
// for the layer chosen in the tree.
#include <app/Velmor_Qt.h>

#include <app/EarthController.h>

#include <conversion/DataTo3DTiles.h>
#include <panels/AddLayers.h>
#include <panels/BaseMaps.h>
#include <panels/FlyController.h>
#include <panels/LayerAttribute.h>
#include <panels/SceneAttribute.h>

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <QIcon>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Where the strip's panels open, relative to the window's top-left corner.
const QPoint kPanelOffset(10, 80);

void HideIfShown(QWidget* widget)
{
    if (!widget->isHidden())
        widget->hide();
}

} // namespace

void Velmor_Qt::CreatePanels()
{
    mAddLayers = new AddLayers(this);
    mBaseMaps = new BaseMaps(this);
    mLayerAttribute = new LayerAttribute(this);
    mDataTo3DTiles = new DataTo3DTiles(this);
    mSceneAttribute = new SceneAttribute(this);
    mFlyController = new FlyController(this);
    // Hidden on purpose: a panel that already has a native window would otherwise count as
    // shown once the main window shows its children.
    for (QWidget* panel : std::initializer_list<QWidget*>{mAddLayers, mBaseMaps, mLayerAttribute, mDataTo3DTiles,
                                                          mSceneAttribute, mFlyController})
        panel->hide();
}

QToolButton* Velmor_Qt::AddStripButton(int x, const char* icon, int iconSize, const char* tooltip, const char* slot)
{
    QToolButton* button = new QToolButton(mToolStrip);
    if (x == 0)
        button->resize(30, 30);
    else
        button->setGeometry(x, 0, 30, 30);
    button->setStyleSheet("background-color:transparent;");
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(QString::fromUtf8(tooltip));
    connect(button, SIGNAL(clicked()), this, slot);
    return button;
}

void Velmor_Qt::BuildToolStrip()
{
    mToolStrip = new QWidget(this);
    mToolStrip->setStyleSheet("background-color:rgb(0,0,0,100);");
    mToolStrip->setGeometry(5, 5, 300, 30);
    AddStripButton(0, ":/Resources/Set.png", 30, "场景属性", SLOT(On_SceneAttribute_Triggered()));
    AddStripButton(50, ":/Resources/Layers.png", 30, "图层列表", SLOT(On_LayerList_Triggered()));
    AddStripButton(100, ":/Resources/AddData.png", 30, "加载图层", SLOT(On_AddLayers_Triggered()));
    AddStripButton(150, ":/Resources/All.png", 25, "底图设置", SLOT(On_AddBaseMapsButton_Triggered()));
    AddStripButton(200, ":/Resources/Tool.png", 30, "数据转换工具", SLOT(On_DataTo3DTiles_Triggered()));
    AddStripButton(250, ":/Resources/FlyManager.png", 30, "飞行管理", SLOT(On_FlyControllerToolButton_Triggered()));
    // A window of its own in the window system, as the tree, so that it stays above the
    // natively drawn view.
    mToolStrip->setAttribute(Qt::WA_NativeWindow);
}

void Velmor_Qt::ConnectPanels()
{
    connect(mAddLayers, SIGNAL(SgnAddOnlineLayer(std::string, std::string, std::string)), this,
            SLOT(AddOnlineLayer(std::string, std::string, std::string)));
    connect(mAddLayers, SIGNAL(SgnAddCustomLayer(QString, QString, QString, Qt::CheckState)), this,
            SLOT(AddCustomLayer(QString, QString, QString, Qt::CheckState)));
    connect(mAddLayers, SIGNAL(SngAddLocalLayer(QString)), this, SLOT(AddLocalLayer(QString)));
    connect(mAddLayers, SIGNAL(SgnCancelLoading()), this, SLOT(CancelServiceLoading()));
    connect(mDataTo3DTiles, SIGNAL(SngAddLocalLayer(QString)), this, SLOT(AddLocalLayer(QString)));
    connect(this, SIGNAL(SgnEarthController(EarthController*)), mSceneAttribute,
            SLOT(GetEarthController(EarthController*)));
    connect(mSceneAttribute, SIGNAL(SgnLOGOisVisible(bool)), this, SLOT(SetLOGOisVisible(bool)));
    connect(this, SIGNAL(SgnLayer3DPtr(Layer3DPtr)), mLayerAttribute, SLOT(GetLayer3DPtr(Layer3DPtr)));
    connect(this, SIGNAL(SgnEarthController(EarthController*)), mFlyController,
            SLOT(GetEarthController(EarthController*)));
    connect(this, SIGNAL(SgnEarthController(EarthController*)), mBaseMaps,
            SLOT(GetEarthController(EarthController*)));
}

void Velmor_Qt::allHide()
{
    HideIfShown(mSceneAttribute);
    HideIfShown(mFlyController);
    HideIfShown(mLayerTree);
    HideIfShown(mBaseMaps);
    HideIfShown(mDataTo3DTiles);
    HideIfShown(mAddLayers);
}

void Velmor_Qt::On_SceneAttribute_Triggered()
{
    mEarthController->setUpdatesEnabled(false);
    mSceneAttribute->move(rect().topLeft() + kPanelOffset);
    if (mSceneAttribute->isHidden()) {
        allHide();
        mSceneAttribute->show();
    } else {
        mSceneAttribute->hide();
    }
}

void Velmor_Qt::On_LayerList_Triggered()
{
    HideIfShown(mBaseMaps);
    if (!mLayerTree->isHidden()) {
        mLayerTree->hide();
        return;
    }
    allHide();
    mLayerTree->show();
}

void Velmor_Qt::On_AddLayers_Triggered()
{
    mEarthController->setUpdatesEnabled(false);
    mAddLayers->move(rect().topLeft() + kPanelOffset);
    // This button only opens its panel; the panel's own close button hides it.
    if (mAddLayers->isHidden()) {
        allHide();
        mAddLayers->show();
    }
}

void Velmor_Qt::On_AddBaseMapsButton_Triggered()
{
    mEarthController->setUpdatesEnabled(false);
    if (!mBaseMaps->isHidden()) {
        mBaseMaps->hide();
        return;
    }
    allHide();
    mBaseMaps->move(100, 70);
    mBaseMaps->show();
}

void Velmor_Qt::On_DataTo3DTiles_Triggered()
{
    mEarthController->setUpdatesEnabled(false);
    mDataTo3DTiles->move(rect().topLeft() + kPanelOffset);
    if (mDataTo3DTiles->isHidden()) {
        allHide();
        mDataTo3DTiles->show();
    } else {
        mDataTo3DTiles->hide();
    }
}

void Velmor_Qt::On_FlyControllerToolButton_Triggered()
{
    mEarthController->setUpdatesEnabled(false);
    if (mFlyController->isHidden()) {
        allHide();
        mFlyController->move(rect().topLeft() + kPanelOffset);
        mFlyController->show();
    } else {
        mFlyController->hide();
    }
}

void Velmor_Qt::On_LayerAttribute_Triggered()
{
    // The panel serves the 3D layers of the model and image groups; the root, a group, a
    // terrain leaf or no choice at all leave it as it is.
    QTreeWidgetItem* item = mLayerTree->currentItem();
    QTreeWidgetItem* group = item ? item->parent() : nullptr;
    if (group != mS3MGroup && group != mImageGroup)
        return;
    mEarthController->setUpdatesEnabled(false);
    mCurrentLayer = mEarthController->GetScene()->GetLayer3Ds()->GetItem(LayerKey(item), false);
    if (mCurrentLayer) {
        mAttributeLayer = mCurrentLayer;
        emit SgnLayer3DPtr(mCurrentLayer);
    }
    mLayerAttribute->move(mapToGlobal(QPoint(width() - 421, 200)));
    mLayerAttribute->show();
}

void Velmor_Qt::ReleaseRemovedLayer()
{
    if (!mAttributeLayer || mAttributeLayer->IsValid())
        return;
    mAttributeLayer.reset();
    emit SgnLayer3DPtr(Layer3DPtr());
    mLayerAttribute->hide();
}
