// The add-layer panel: its form, the demo tiles and the signal of each tab.
#include <panels/AddLayers.h>

#include <panels/PanelFrame.h>

#include "FormParts.h"

#include <panels/PixmapLabel.h>

#include "ServiceSettings.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One demo tile's data: the picture shown, the caption under it, the service segment placed into
// the URL, and the scene and layer names that the online-layer signal carries.
struct DemoScene
{
    const char* image;
    const char* caption;
    const char* service;
    const char* scene;
    const char* layer;
};

// The demo scenes of the online scene service, in tile id order.
const DemoScene kDemoScenes[] = {
    {":/Resources/sci_park.jpg", "科技园", "3D-SciencePark", "SciencePark", "SciencePark"},
    {":/Resources/terrainAndImagery.jpg", "珠峰", "3D-Everest", "未命名场景", "Everest"},
    {":/Resources/suofeiya.jpg", "索菲亚大教堂", "3D-SaintSophia", "SaintSophia", "SaintSophia"},
    {":/Resources/S3MTiles_pointCloud.jpg", "点云", "3D-PointCloud", "PointCloud", "PointCloud"},
};

// Shared by every text field of the custom-service tab through the field lambda.
const char* const kFieldStyle =
    "width: 235px; height: 24px; background-color: #333333; border-radius: 4px; border: 1px solid #4a4a4a;";

} // namespace

// The order matters: SetupForm creates mTabs and mPixLabelGrid, which BuildDemoGrid then fills.
// When the box is already unchecked, setCheckState emits no stateChanged, so the layer-name label
// and field are hidden by hand here rather than by on_LayerCheckBox_stateChanged.
AddLayers::AddLayers(QWidget* parent) : QWidget(parent)
{
    SetupForm();
    ApplyPanelFrame(this, ":/Resources/AddData.png");
    setMouseTracking(true);
    BuildDemoGrid(mTabs->widget(0));
    mLayerCheck->setCheckState(Qt::Unchecked);
    mLayerNameLabel->hide();
    mLayerName->hide();
}

// Builds the whole form at fixed geometry. connectSlotsByName at the end links the
// on_<objectName>_<signal> slots to the widgets created above by their object names, so renaming
// AddButton, LocalViewButton or LayerCheckBox silently cuts its slot off, and widgets made after
// this call are not linked.
void AddLayers::SetupForm()
{
    setObjectName("Addlayer");
    resize(480, 270);
    setWindowTitle("Form");
    setStyleSheet("background-color:#333333");

    QLabel* title = new QLabel("加载图层", this);
    title->setObjectName("label");
    title->setGeometry(18, 12, 64, 17);
    title->setStyleSheet("font-size:16px; color: rgb(255, 255, 255);");

    QWidget* addWidget = new QWidget(this);
    addWidget->setObjectName("AddWidget");
    addWidget->setGeometry(18, 40, 444, 170);
    addWidget->setStyleSheet("background-color: #242424;");

    mTabs = new QTabWidget(addWidget);
    mTabs->setObjectName("AddlayerTabWidgetTab");
    mTabs->setGeometry(0, 0, 444, 170);
    mTabs->setStyleSheet("QTabWidget::pane { border: none; }"
                         "QTabBar::tab { min-width: 100px; color: #FFFFFF; border-radius: 3px;"
                         " padding: 5px; margin-left: 5px; margin-top: 5px; }");
    // The tab order fixes the indices that on_AddButton_clicked switches on: 0 is the demo tiles,
    // 1 the custom service and 2 the local file.
    mTabs->addTab(SetupDemoTab(), "Dravelin云服务");
    mTabs->addTab(SetupServiceTab(), "自定义服务");
    mTabs->addTab(SetupLocalTab(), "本地数据");
    mTabs->setCurrentIndex(0);

    QPushButton* add = new QPushButton("确定", this);
    add->setObjectName("AddButton");
    add->setGeometry(395, 220, 64, 32);
    add->setStyleSheet("background-color: #3499e5; border-radius: 4px; color: rgb(255, 255, 255);");

    QMetaObject::connectSlotsByName(this);
}

// The demo tab holds only an empty grid inside a resizable scroll area; BuildDemoGrid fills
// mPixLabelGrid with the tiles later.
QWidget* AddLayers::SetupDemoTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab");
    QGridLayout* grid = GridIn(tab, "layoutWidget", "gridLayout_8", QRect(9, 9, 422, 122));
    QScrollArea* scroll = new QScrollArea(grid->parentWidget());
    scroll->setObjectName("scrollArea");
    scroll->setMinimumSize(420, 120);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea {background-color:transparent;}");
    QWidget* contents = new QWidget;
    contents->setObjectName("scrollAreaWidgetContents");
    mPixLabelGrid = GridIn(contents, "layoutWidget1", "PixLabelGrid", QRect(0, 0, 421, 121));
    scroll->setWidget(contents);
    scroll->viewport()->setStyleSheet("background-color:transparent;");
    grid->addWidget(scroll, 0, 0);

    BlueBar(tab, "line", QRect(40, 0, 35, 3));
    return tab;
}

// Grid rows 0, 2, 4, 6 and 8 hold spacers, so the four inputs sit on the odd rows 1, 3, 5 and 7,
// with their labels in column 0.
QWidget* AddLayers::SetupServiceTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab_2");
    QGridLayout* grid = GridIn(tab, "gridLayoutWidget", "gridLayout_7", QRect(10, 0, 421, 147));
    QWidget* gridWidget = grid->parentWidget();

    auto label = [gridWidget](const char* name, const char* text) {
        QLabel* l = WhiteLabel(gridWidget, name, text);
        l->setMinimumHeight(24);
        return l;
    };
    auto field = [gridWidget](const char* name, const char* placeholder) {
        QLineEdit* e = new QLineEdit(gridWidget);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        e->setFrame(false);
        e->setStyleSheet(kFieldStyle);
        return e;
    };

    mLayerUrl = field("LayerURLlineEdit", "请输入三维场景服务网址");
    mLayerUrl->setMinimumWidth(235);
    mSceneName = field("SceneNamelineEdit", "请输入三维场景名");
    mLayerNameLabel = label("label_11", "图层名称");
    mLayerName = field("LayerNamelineEdit", "请输入图层名");
    // The layer-name label and field stay hidden until this box is checked; see
    // on_LayerCheckBox_stateChanged.
    mLayerCheck = WhiteCheckBox(gridWidget, "LayerCheckBox", "添加该场景中指定图层");

    for (int row : {0, 2, 4, 6, 8})
        grid->addItem(VerticalSpacer(), row, 1);
    grid->addWidget(label("label_9", "服务地址"), 1, 0);
    grid->addWidget(mLayerUrl, 1, 1);
    grid->addItem(HorizontalSpacer(), 1, 2);
    grid->addWidget(label("label_10", "场景名称"), 3, 0);
    grid->addWidget(mSceneName, 3, 1);
    grid->addItem(HorizontalSpacer(), 3, 2);
    grid->addWidget(mLayerNameLabel, 5, 0);
    grid->addWidget(mLayerName, 5, 1);
    grid->addWidget(mLayerCheck, 7, 1);

    BlueBar(tab, "line_2", QRect(160, 0, 35, 3));
    return tab;
}

QWidget* AddLayers::SetupLocalTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab_3");
    QLabel* label = new QLabel("本地文件", tab);
    label->setObjectName("label_2");
    label->setGeometry(10, 45, 61, 20);
    label->setStyleSheet("font-size:14px; color: rgb(255, 255, 255);");

    mFilePath = new QLineEdit(tab);
    mFilePath->setObjectName("filepathlineEdit");
    mFilePath->setGeometry(82, 47, 235, 20);
    mFilePath->setPlaceholderText("file path");
    mFilePath->setFrame(false);
    mFilePath->setStyleSheet("color: rgb(255, 255, 255);");

    QPushButton* browse = new QPushButton("浏览", tab);
    browse->setObjectName("LocalViewButton");
    browse->setGeometry(340, 43, 64, 28);
    browse->setStyleSheet("font-size:16px; color: rgb(255, 255, 255);");

    BlueBar(tab, "line_3", QRect(270, 0, 35, 3));
    return tab;
}

// A tile's id equals both its index in kDemoScenes and its column, and the id is what
// SetSelectedId compares. Example: with the host setting H, tile 0 gets the URL H +
// "/panoverse/services/3D-SciencePark/rest/panoverse". Each tile is kept in mTiles so
// PixmapLabel_clicked can reset them all.
void AddLayers::BuildDemoGrid(QWidget* tab)
{
    const QString host = ServiceSetting("demos/host");
    for (int id = 0; id < 4; ++id) {
        const DemoScene& demo = kDemoScenes[id];
        const QString url = host + "/panoverse/services/" + demo.service + "/rest/panoverse";
        PixmapLabel* tile = new PixmapLabel(demo.image, url, demo.scene, demo.layer, tab);
        tile->SetLabelId(id);
        QLabel* caption = new QLabel(demo.caption);
        caption->setStyleSheet("color:white");
        caption->setAlignment(Qt::AlignCenter);
        caption->setMinimumHeight(20);
        caption->setMaximumHeight(20);
        QVBoxLayout* column = new QVBoxLayout;
        column->addWidget(tile);
        column->addWidget(caption);
        mPixLabelGrid->addLayout(column, 0, id);
        tile->ShowNormal();
        tile->show();
        connect(tile, SIGNAL(clicked(PixmapLabel*)), this, SLOT(PixmapLabel_clicked(PixmapLabel*)));
        mTiles[id] = tile;
    }
}

// Only one tile stays large: all tiles are shrunk and the clicked one is grown. Every tile is then
// told the clicked id, so the clicked tile stays large when the mouse leaves it while the others
// shrink. mSelectedTile is what the demo branch of on_AddButton_clicked reads.
void AddLayers::PixmapLabel_clicked(PixmapLabel* click)
{
    if (!click)
        return;
    for (PixmapLabel* tile : mTiles)
        tile->ShowNormal();
    click->ShowLarge();
    mSelectedTile = click;
    for (PixmapLabel* tile : mTiles)
        tile->SetSelectedId(click->GetLabelId());
}

void AddLayers::on_AddButton_clicked()
{
    // Case 1 sends whatever the custom-service fields hold, empty or not; case 2 needs a path; the
    // demo tab needs a clicked tile. In cases 1 and 0 the signal is sent inside LoadFromService,
    // so the wait dialog is up while the receivers run, and the panel closes only afterwards.
    switch (mTabs->currentIndex()) {
    case 1:
        LoadFromService([this] {
            emit SgnAddCustomLayer(mLayerUrl->text(), mLayerName->text(), mSceneName->text(),
                                   mLayerCheck->checkState());
        });
        close();
        return;
    case 2: {
        const QString path = mFilePath->text();
        // An empty path leaves the panel open with nothing sent.
        if (path.isEmpty())
            return;
        close();
        emit SngAddLocalLayer(path);
        return;
    }
    default:
        // Nothing is chosen until a tile is clicked: the panel stays open for the choice.
        if (!mSelectedTile)
            return;
        qDebug() << "on_addonlinelayerbutton_clicked";
        LoadFromService([this] {
            emit SgnAddOnlineLayer(mSelectedTile->GetUrl().toStdString(),
                                   mSelectedTile->GetLayerName().toStdString(),
                                   mSelectedTile->GetSceneName().toStdString());
        });
        close();
        qDebug() << "SgnAddOnlineLayer";
        return;
    }
}

// The dialog lives on the stack: it is shown, the signal is emitted synchronously, and the dialog
// is destroyed when this returns, so it covers only the time the receivers take during the emit. A
// range of 0 to 0 makes it a busy indicator, and a minimum duration of 0 shows it at once instead
// of after the default delay. Cancel is forwarded as SgnCancelLoading.
void AddLayers::LoadFromService(const std::function<void()>& emitLoad)
{
    // The engine holds user input back while it waits for a service, except for a modal window:
    // this wait is one, so its Cancel reaches the window while every other widget stays still.
    QProgressDialog waiting(QString::fromUtf8("正在加载场景服务……"), QString::fromUtf8("取消"), 0, 0, this);
    waiting.setObjectName("ServiceLoadingDialog");
    waiting.setWindowTitle(QString::fromUtf8("加载图层"));
    waiting.setWindowModality(Qt::ApplicationModal);
    waiting.setMinimumDuration(0);
    connect(&waiting, &QProgressDialog::canceled, this, &AddLayers::SgnCancelLoading);
    waiting.show();
    emitLoad();
}

// Returns an empty string when the dialog is cancelled. The filter lists the three cache
// extensions together first, then each one alone.
QString AddLayers::AskForLocalFile()
{
    return QFileDialog::getOpenFileName(this, tr("Open File"), "/home",
                                        "所有支持三维缓存 (*.scp *.sci3d *.sct);;三维切片缓存(*.scp);; "
                                        "三维影像缓存(*.sci3d);; 三维地形缓存(*.sct)");
}

void AddLayers::on_LocalViewButton_clicked()
{
    const QString path = AskForLocalFile();
    // A cancelled dialog keeps the path already typed.
    if (!path.isEmpty())
        mFilePath->setText(path);
}

// The state argument is ignored and the box is read directly, so a partially checked state counts
// as unchecked.
void AddLayers::on_LayerCheckBox_stateChanged(int)
{
    const bool show = mLayerCheck->checkState() == Qt::Checked;
    mLayerNameLabel->setVisible(show);
    mLayerName->setVisible(show);
}
