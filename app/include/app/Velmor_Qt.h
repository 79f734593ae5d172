// The program's main window: the 3D view as central widget, the layer tree laid over it, the
// logo overlay, the tool strip with its floating panels, and the 20 ms timer that draws the
// globe. Its slots load, list, show, fly to and remove the scene's layers.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqVariant.h>

#include <QMainWindow>
#include <QMetaType>

#include <string>

class AddLayers;
class BaseMaps;
class DataTo3DTiles;
class EarthController;
class FlyController;
class LayerAttribute;
class LOGO;
class SceneAttribute;
class QAction;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

Q_DECLARE_METATYPE(Layer3DPtr)
Q_DECLARE_METATYPE(TerrainLayerPtr)
Q_DECLARE_METATYPE(Layer3DServiceInfoPtr)

class Velmor_Qt : public QMainWindow
{
    Q_OBJECT

public:
    explicit Velmor_Qt(QWidget* parent = nullptr);
    ~Velmor_Qt() override;

signals:
    void SgnEarthController(EarthController*);
    void SgnLayer3DPtr(Layer3DPtr pLayer3DPtr);

protected:
    // Drawing stops as the window closes, and the scene's graphics go before the window does.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void Render();
    void On_AddLayers_Triggered();
    void On_AddBaseMapsButton_Triggered();
    void On_LayerList_Triggered();
    void On_LayerAttribute_Triggered();
    void On_DataTo3DTiles_Triggered();
    void On_SceneAttribute_Triggered();
    void On_FlyControllerToolButton_Triggered();
    void AddOnlineLayer(std::string url, std::string name, std::string scenename);
    void AddCustomLayer(QString url, QString layername, QString scenename, Qt::CheckState state);
    void AddLocalLayer(QString filepath);
    void LoadOnlineLayer(std::string url, Layer3DServiceInfoPtr player3Dserviceinfo);
    // False when the scene's layer list could not be loaded.
    bool LoadOnlineScene(std::string url, std::string scenename);
    // Ends the scene-service loading under way; what it leaves undone is not reported.
    void CancelServiceLoading();
    void AddlayerToList(int type, std::string name);
    void LayerTreeItemChange(QTreeWidgetItem* item, int column);
    void updateparentItem(QTreeWidgetItem* item);
    void LayerIsVisible(QTreeWidgetItem* item, int column);
    void on_LayerTreeWidget_customContextMenuRequested(QPoint pos);
    void RemoveLayer();
    void RemoveLayerAll();
    void FlyToLayerBounds(Layer3DPtr player);
    void FlyToTerrainBounds(TerrainLayerPtr pTerrain);
    void SetLOGOisVisible(bool hide);
    void SendLayerPtr(QTreeWidgetItem* item, int column);
    void allHide();

private:
    void SetupForm();
    void BuildUi();
    void SetupLayerTree();
    void ConnectRenderTimer();
    void ConnectLayerTree();
    void CreateContextActions();
    // Panel hosting: the panels, the tool strip over the view and the panels' connections.
    void CreatePanels();
    void BuildToolStrip();
    QToolButton* AddStripButton(int x, const char* icon, int iconSize, const char* tooltip, const char* slot);
    void ConnectPanels();
    // Lets the layer-properties panel go of its layer once that layer is removed.
    void ReleaseRemovedLayer();
    void PlaceLogo();
    // A warning under the title "图层加载" with one OK button.
    void ShowLoadWarning(const char* text);
    // The engine's lookup key of a tree item: its text as a name.
    static NerqVariant LayerKey(const QTreeWidgetItem* item);
    // The leaf of that name among the groups whose layers share the group's engine list: the
    // terrain group alone, or the model and image groups together.
    QTreeWidgetItem* FindLeaf(const QString& name, const QTreeWidgetItem* group) const;
    void UncheckIfEmpty(QTreeWidgetItem* group);
    // The camera to the rectangle, then a new frame.
    void FlyToBounds(const Rectangle2DPtr& bounds);

    EarthController* mEarthController = nullptr;
    QTreeWidget* mLayerTree = nullptr;
    LOGO* mLogo = nullptr;
    QTreeWidgetItem* mRootItem = nullptr;
    QTreeWidgetItem* mS3MGroup = nullptr;
    QTreeWidgetItem* mImageGroup = nullptr;
    QTreeWidgetItem* mTerrainGroup = nullptr;
    QTimer* mRenderTimer = nullptr;
    QAction* mRemoveLayerAction = nullptr;
    QAction* mRemoveAllAction = nullptr;
    QAction* mAddLayersAction = nullptr;
    QAction* mLayerAttributeAction = nullptr;
    QWidget* mToolStrip = nullptr;
    AddLayers* mAddLayers = nullptr;
    BaseMaps* mBaseMaps = nullptr;
    LayerAttribute* mLayerAttribute = nullptr;
    DataTo3DTiles* mDataTo3DTiles = nullptr;
    SceneAttribute* mSceneAttribute = nullptr;
    FlyController* mFlyController = nullptr;
    Layer3DPtr mCurrentLayer;
    Layer3DPtr mAttributeLayer; // the layer handed to the layer-properties panel
    TerrainLayerPtr mCurrentTerrain;
    bool mServiceLoadingCancelled = false; // the user cancelled the service loading under way
};
