// The fly-route panel: its form, the route file and the flight controls.
#include <panels/FlyController.h>

#include <panels/PanelFrame.h>

#include "FormParts.h"

#include <app/EarthController.h>

#include <engine/FlyManager.h>
#include <engine/FlyRoute.h>
#include <engine/FlyRoutes.h>
#include <engine/Scene.h>

#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

#include <cmath>

namespace {

// Shared by the play, pause, stop and clear buttons and, with a minimum width added, by the browse
// button.
const char* const kButtonStyle = "background-color: rgb(66, 66, 66, 200); color: rgb(255, 255, 255);"
                                 " border-radius: 3px; min-height: 25px;";

Qt::CheckState StateOf(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// SetupForm must run first, because ApplyPanelFrame places the close button for the width that the
// resize in SetupForm sets.
FlyController::FlyController(QWidget* parent) : QTabWidget(parent)
{
    SetupForm();
    ApplyPanelFrame(this, ":/Resources/FlyManager.png");
    setAutoFillBackground(true);
}

FlyController::~FlyController() = default;

// Builds three sub-grids stacked with spacers in one outer grid: file and speed, the six switches,
// and the flight buttons. connectSlotsByName at the end links the on_<objectName>_<signal> slots
// by object name, so every named widget must exist by then and keep its name.
void FlyController::SetupForm()
{
    setObjectName("FlyController");
    resize(480, 244);
    setWindowTitle("Form");
    setStyleSheet("background-color: #333333;");

    QLabel* title = new QLabel("飞行路径", this);
    title->setObjectName("label_4");
    title->setGeometry(18, 13, 81, title->sizeHint().height());
    title->setStyleSheet("font-size:16px; color: rgb(255, 255, 255);");

    QWidget* box = new QWidget(this);
    box->setObjectName("widget");
    box->setGeometry(16, 40, 444, 181);
    box->setStyleSheet("background-color: #242424;");
    QGridLayout* outer = GridIn(box, "gridLayoutWidget_4", "gridLayout_4", QRect(10, 10, 421, 161));
    QWidget* gridWidget = outer->parentWidget();

    auto edit = [gridWidget](const char* name, const char* placeholder) {
        QLineEdit* e = new QLineEdit(gridWidget);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        // The shared edit style gets a rounded corner appended on a new line of the same style
        // sheet.
        e->setStyleSheet(QString(kEditStyle) + "\nborder-radius: 3px;");
        return e;
    };
    auto button = [gridWidget](const char* name, const char* text, int width) {
        QPushButton* b = new QPushButton(text, gridWidget);
        b->setObjectName(name);
        b->setMinimumSize(width, 25);
        b->setMaximumSize(width, 32);
        b->setStyleSheet(kButtonStyle);
        return b;
    };

    QGridLayout* fileGrid = new QGridLayout;
    fileGrid->setObjectName("gridLayout");
    mRouteFile = edit("FlyRoutelineEdit", "请选择飞行路径文件");
    mRouteFile->setMinimumHeight(18);
    mRouteFile->setFrame(false);
    QToolButton* browse = new QToolButton(gridWidget);
    browse->setObjectName("FlyRoutetoolButton");
    browse->setText("...");
    browse->setStyleSheet(QString(kButtonStyle) + " min-width: 20px;");
    mSpeed = edit("SpeedlineEdit", "飞行速度");
    fileGrid->addWidget(WhiteLabel(gridWidget, "label", "本地文件"), 1, 0);
    fileGrid->addWidget(mRouteFile, 1, 1);
    fileGrid->addWidget(browse, 1, 2);
    fileGrid->addWidget(WhiteLabel(gridWidget, "label_2", "速度"), 2, 0);
    fileGrid->addWidget(mSpeed, 2, 1);

    // Each switch carries the caption of the setting it changes.
    QGridLayout* switchGrid = new QGridLayout;
    switchGrid->setObjectName("gridLayout_3");
    mAltitude = WhiteCheckBox(gridWidget, "AltitudeCheckBox", "高度锁定");
    mTilt = WhiteCheckBox(gridWidget, "TiltFixedCheckBox", "倾斜角锁定");
    mHeading = WhiteCheckBox(gridWidget, "HeadingFixedCheckBox", "方位角锁定");
    mLoop = WhiteCheckBox(gridWidget, "LoopCheckBox", "循环飞行");
    mStops = WhiteCheckBox(gridWidget, "StopsVisibleCheckBox", "显示站点");
    mLines = WhiteCheckBox(gridWidget, "LinesVisibleCheckBox", "显示路线");
    switchGrid->addWidget(mAltitude, 0, 0);
    switchGrid->addWidget(mTilt, 1, 0);
    switchGrid->addWidget(mHeading, 0, 1);
    switchGrid->addWidget(mLoop, 1, 1);
    switchGrid->addWidget(mStops, 0, 2);
    switchGrid->addWidget(mLines, 1, 2);

    QGridLayout* buttonGrid = new QGridLayout;
    buttonGrid->setObjectName("gridLayout_2");
    buttonGrid->addWidget(button("PlayButton", "开始", 64), 0, 0);
    buttonGrid->addWidget(button("PauseButton", "暂停", 64), 0, 1);
    buttonGrid->addWidget(button("StopButton", "停止", 64), 0, 2);
    QFrame* line = new QFrame(gridWidget);
    line->setObjectName("line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    buttonGrid->addWidget(line, 0, 3);
    buttonGrid->addWidget(button("ClearRoutesButton", "清除路径", 98), 0, 4);

    outer->addLayout(fileGrid, 0, 0);
    outer->addItem(VerticalSpacer(), 1, 0);
    outer->addLayout(switchGrid, 2, 0);
    outer->addItem(VerticalSpacer(), 3, 0);
    outer->addLayout(buttonGrid, 4, 0);

    QMetaObject::connectSlotsByName(this);
}

void FlyController::GetEarthController(EarthController* pEarthController)
{
    mEarthController = pEarthController;
}

QString FlyController::AskForRouteFile()
{
    return QFileDialog::getOpenFileName(this, tr("Open File"), "/home", "Dravelin 三维飞行路径文件 (*.fpf);;");
}

void FlyController::Warn(const char* text)
{
    QMessageBox::warning(this, QString::fromLocal8Bit("警告"), QString::fromLocal8Bit(text), QMessageBox::Ok);
}

// Each browse fetches the scene and fly manager again, so Play and the other buttons act on the
// manager found by the last browse. Cancelling the dialog only clears the field; the routes,
// mRouteLoaded and the switches keep their former state.
void FlyController::on_FlyRoutetoolButton_clicked()
{
    const QString path = AskForRouteFile();
    if (path.isEmpty()) {
        mRouteFile->clear();
        return;
    }
    mRouteFile->setText(path);
    mScene = mEarthController ? mEarthController->GetScene() : nullptr;
    mFlyManager = mScene ? mScene->GetFlyManager() : FlyManagerPtr();
    if (!mFlyManager)
        return;
    // The routes of a running or paused flight stay as they are until the flight is stopped.
    if (mFlyManager->GetFlyStatus() != FS_Stop) {
        Warn("飞行中不能更换飞行路径，请先停止飞行！");
        return;
    }
    mRoutes = mFlyManager->GetRoutes();
    if (!mRoutes)
        return;
    // FromFile's result is what Play checks: a failed load leaves mRouteLoaded false, and Play
    // warns instead of playing.
    mRouteLoaded = mRoutes->FromFile(path.toStdString());
    if (!mRouteLoaded) {
        qDebug() << "FlyRoute.FromeFile false";
        // The engine dropped the routes it held: their switches must not act on a route that
        // flies no more.
        mCurrentRoute.reset();
        Warn("无法读取飞行路径文件，请选择正确的飞行路径！");
        return;
    }
    // The switches and the speed field act only on this route, the one the routes object reports
    // as current after loading.
    mCurrentRoute = mRoutes->GetCurrentRoute();
    ShowRoute();
}

void FlyController::ShowRoute()
{
    if (!mCurrentRoute)
        return;
    // Six significant digits are shown: a speed of 12.3456789 appears as 12.3457.
    mSpeed->setText(QString::number(mCurrentRoute->GetSpeed(), 'g', 6));
    // Each change runs the switch's slot, which writes the same value back to the route.
    SetSwitches(mCurrentRoute->GetIsAltitudeFixed(), mCurrentRoute->GetIsTiltFixed(),
                mCurrentRoute->GetIsHeadingFixed(), mCurrentRoute->GetIsFlyingLoop(),
                mCurrentRoute->GetIsStopsVisible(), mCurrentRoute->GetIsLinesVisible());
}

// setCheckState emits stateChanged only when the state actually changes, so only switches whose
// state differs run their slots.
void FlyController::SetSwitches(bool altitude, bool tilt, bool heading, bool loop, bool stops, bool lines)
{
    mAltitude->setCheckState(StateOf(altitude));
    mTilt->setCheckState(StateOf(tilt));
    mHeading->setCheckState(StateOf(heading));
    mLoop->setCheckState(StateOf(loop));
    mStops->setCheckState(StateOf(stops));
    mLines->setCheckState(StateOf(lines));
}

// Plays whichever route the manager holds. After a cleared or failed load mRouteLoaded is false,
// and the warning is shown instead.
void FlyController::on_PlayButton_clicked()
{
    if (!mRouteLoaded || !mFlyManager) {
        Warn("飞行路径错误，请选择正确的飞行路径！");
        return;
    }
    mFlyManager->Play();
}

// Pause and Stop need only a manager, which exists after the first browse that found a scene.
void FlyController::on_PauseButton_clicked()
{
    if (mFlyManager)
        mFlyManager->Pause();
}

void FlyController::on_StopButton_clicked()
{
    if (mFlyManager)
        mFlyManager->Stop();
}

// Clears the engine's routes and the form; Play then warns until a new file loads. Setting the
// switches to false runs the slots of those that were on, and those slots write false to
// mCurrentRoute, which is still held here.
void FlyController::on_ClearRoutesButton_clicked()
{
    if (!mFlyManager)
        return;
    if (const FlyRoutesPtr routes = mFlyManager->GetRoutes())
        routes->Clear();
    mRouteFile->clear();
    mSpeed->clear();
    SetSwitches(false, false, false, false, false, false);
    mRouteLoaded = false;
}

// Each switch slot writes straight to the current route and does nothing without one.
void FlyController::on_AltitudeCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsAltitudeFixed(IsOn(state));
}

void FlyController::on_TiltFixedCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsTiltFixed(IsOn(state));
}

void FlyController::on_HeadingFixedCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsHeadingFixed(IsOn(state));
}

void FlyController::on_LoopCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsFlyingLoop(IsOn(state));
}

void FlyController::on_StopsVisibleCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsStopsVisible(IsOn(state));
}

void FlyController::on_LinesVisibleCheckBox_stateChanged(int state)
{
    if (mCurrentRoute)
        mCurrentRoute->SetIsLinesVisible(IsOn(state));
}

// The field is read only when editing finishes; without a current route, the typed text stays as
// it is.
void FlyController::on_SpeedlineEdit_editingFinished()
{
    if (!mCurrentRoute)
        return;
    bool ok = false;
    const double speed = mSpeed->text().toDouble(&ok);
    // A route flies forward at some pace: anything else is refused and the route's speed shown again.
    if (!ok || !std::isfinite(speed) || speed <= 0.0) {
        mSpeed->setText(QString::number(mCurrentRoute->GetSpeed(), 'g', 6));
        return;
    }
    mCurrentRoute->SetSpeed(speed);
}

// The override draws nothing, so the tab widget's own paintEvent never runs.
void FlyController::paintEvent(QPaintEvent*)
{
}
