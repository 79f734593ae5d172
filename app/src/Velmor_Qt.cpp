// The main window: construction, frame drawing, and the placement of the tree and the logo.
#include <app/Velmor_Qt.h>

#include <app/EarthController.h>
#include <app/LOGO.h>

#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

Velmor_Qt::Velmor_Qt(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
    qRegisterMetaType<Layer3DPtr>("Layer3DPtr");
    qRegisterMetaType<TerrainLayerPtr>("TerrainLayerPtr");
    qRegisterMetaType<Layer3DServiceInfoPtr>("Layer3DServiceInfoPtr");

    SetupForm();
    BuildUi();
    SetupLayerTree();
    ConnectRenderTimer();
    ConnectLayerTree();
    CreateContextActions();
    ConnectPanels();
    emit SgnEarthController(mEarthController);
    mEarthController->UpdateCursor();
    // No translucent background: the view covers the whole window anyway, and on X11 a
    // translucent main window changes its pixel format under its native children, whose
    // pictures (the layer tree's) then never reach the screen.
    setAutoFillBackground(true);
    // A window of its own in the window system, so that it stays above the natively drawn view.
    mLayerTree->setAttribute(Qt::WA_NativeWindow);
}

Velmor_Qt::~Velmor_Qt() = default;

void Velmor_Qt::SetupForm()
{
    if (objectName().isEmpty())
        setObjectName("Velmor_QtClass");
    resize(1096, 878);
    setLayoutDirection(Qt::LeftToRight);
    QWidget* central = new QWidget(this);
    central->setObjectName("centralWidget");
    QGridLayout* grid = new QGridLayout(central);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setObjectName("gridLayout_2");
    setCentralWidget(central);
    setWindowTitle(QCoreApplication::translate("Velmor_QtClass", "Velmor_Qt"));
    QMetaObject::connectSlotsByName(this);
}

void Velmor_Qt::BuildUi()
{
    resize(800, 600);
    setWindowTitle("Dravelin Velmor");
    setWindowIcon(QIcon(":/Resources/dravelinvelmor.png"));
    setAttribute(Qt::WA_OpaquePaintEvent);

    mEarthController = new EarthController(this);
    setCentralWidget(mEarthController);
    // Frames are drawn by the render timer only.
    mEarthController->GetSceneControl()->SetIsAlwaysUpdate(false);
    mEarthController->GetScene()->SetName("MyScnen");
    CreatePanels();

    mLayerTree = new QTreeWidget(this);
    BuildToolStrip();

    mLogo = new LOGO(this);
    mLogo->adjustSize();
}

void Velmor_Qt::ConnectRenderTimer()
{
    mRenderTimer = new QTimer(this);
    connect(mRenderTimer, SIGNAL(timeout()), this, SLOT(Render()));
    mRenderTimer->start(20);
}

void Velmor_Qt::Render()
{
    if (mEarthController && mEarthController->GetSceneControl())
        mEarthController->GetSceneControl()->Render();
}

void Velmor_Qt::closeEvent(QCloseEvent* event)
{
    if (mRenderTimer)
        mRenderTimer->stop();
    if (mEarthController && mEarthController->GetSceneControl())
        mEarthController->GetSceneControl()->ReleaseGraphics();
    QMainWindow::closeEvent(event);
}

void Velmor_Qt::resizeEvent(QResizeEvent*)
{
    if (mLayerTree) {
        mLayerTree->resize(width() / 6, height() - 150);
        mLayerTree->move(0, 50);
    }
    PlaceLogo();
}

void Velmor_Qt::moveEvent(QMoveEvent*)
{
    PlaceLogo();
}

void Velmor_Qt::PlaceLogo()
{
    if (!mLogo)
        return;
    // The logo is a window of its own: its place is in screen coordinates.
    const QPoint corner = mapToParent(rect().bottomRight() - QPoint(220, 100));
    mLogo->resize(190, 60);
    mLogo->move(corner);
    mLogo->show();
}

void Velmor_Qt::SetLOGOisVisible(bool hide)
{
    // true hides: the scene-properties panel sends false for a set logo box.
    if (mLogo)
        mLogo->setHidden(hide);
}

void Velmor_Qt::SendLayerPtr(QTreeWidgetItem*, int)
{
    if (mCurrentLayer) {
        mAttributeLayer = mCurrentLayer;
        emit SgnLayer3DPtr(mCurrentLayer);
    }
}
