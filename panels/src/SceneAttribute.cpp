// The scene properties panel: its form, the fill from the scene and the setting slots.
#include <panels/SceneAttribute.h>

#include <panels/PanelFrame.h>

#include "FormParts.h"

#include <app/EarthController.h>

#include <engine/Scene.h>
#include <engine/SceneOption.h>
#include <engine/Sun.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QTabWidget>

#include <utility>

namespace {

// The stereo code StereoScene treats as stereo off; the parallax, separation and angle slots act
// only on a scene with another code.
const int kNoStereo = 11;

// Appended to combo and edit styles to round all four corners by 3 pixels.
const char* const kRadii = "\nborder-top-left-radius: 3px;\nborder-top-right-radius: 3px;"
                           "\nborder-bottom-left-radius: 3px;\nborder-bottom-right-radius: 3px;";

// Each entry pairs an item text with the code the scene gets. The last entry repeats the first's
// text and code; CodeOf stops at the first match, so both give kNoStereo.
const std::pair<const char*, int> kStereoModes[] = {
    {"非立体", kNoStereo}, {"互补色立体", 0}, {"四缓存式立体", 1}, {"水平跨越式立体", 2},
    {"垂直跨越式立体", 3}, {"Oculus VR", 9},  {"HTC Vive", 10},     {"非立体", kNoStereo},
};
const std::pair<const char*, int> kParallaxModes[] = {{"负视差", 0}, {"正视差", 1}};
// Three viewports are the engine's mode 4 and four viewports its mode 3.
const std::pair<const char*, int> kSplitModes[] = {
    {"不使用分屏", 0}, {"水平分屏", 1}, {"垂直分屏", 2}, {"三视口", 4}, {"四视口", 3},
};

// Linear search by item text; the first match wins and otherwise comes back for text not in the
// table. With kSplitModes, item 3's text gives 4.
template <size_t N> int CodeOf(const std::pair<const char*, int> (&table)[N], const QString& text, int otherwise)
{
    for (const auto& entry : table)
        if (text == QString::fromUtf8(entry.first))
            return entry.second;
    return otherwise;
}

// Items follow the table's order, so item i is table entry i.
template <size_t N> QComboBox* Combo(QWidget* parent, const char* name, const std::pair<const char*, int> (&table)[N])
{
    QStringList texts;
    for (const auto& entry : table)
        texts << QString::fromUtf8(entry.first);
    return FilledCombo(parent, name, texts);
}

// The box fills the tab's top 370 by 160 pixels and holds the grid's container at gridGeometry;
// grid->parentWidget()->parentWidget() is this box, where the tab setup methods put their blue
// bars.
QGridLayout* TabGrid(QWidget* tab, const char* boxName, const char* gridWidgetName, const char* gridName,
                     const QRect& gridGeometry)
{
    QWidget* box = new QWidget(tab);
    box->setObjectName(boxName);
    box->setGeometry(0, 0, 370, 160);
    return GridIn(box, gridWidgetName, gridName, gridGeometry);
}

} // namespace

// ApplyPanelFrame comes after SetupForm: the close button is placed from the width 389 that
// SetupForm set, at x 364.
SceneAttribute::SceneAttribute(QWidget* parent) : QWidget(parent)
{
    SetupForm();
    setParent(parent);
    ApplyPanelFrame(this, ":/Resources/Set.png");
    setAutoFillBackground(true);
}

void SceneAttribute::SetupForm()
{
    setObjectName("SceneAttribute");
    resize(389, 239);
    setWindowTitle("Form");
    // The class selector limits the dark background and rounded corners to the panel itself, not
    // its children.
    setStyleSheet(".SceneAttribute{background-color:#333333;\nborder-top-left-radius: 4px;\n"
                  "border-top-right-radius: 4px;\nborder-bottom-left-radius: 4px;\nborder-bottom-right-radius: 4px;}");

    QLabel* title = new QLabel("场景属性", this);
    title->setObjectName("label");
    title->setGeometry(10, 6, 71, 21);
    title->setStyleSheet("width: 65px; height: 16px; font-family: MicrosoftYaHei; font-size: 16px;"
                         " font-weight: normal; font-stretch: normal; letter-spacing: 0px; color: #ffffff;");

    QWidget* box = new QWidget(this);
    box->setObjectName("widget_4");
    box->setGeometry(10, 30, 371, 191);
    box->setStyleSheet("background-color:#242424;");

    QTabWidget* tabs = new QTabWidget(box);
    tabs->setObjectName("SceneAttributeTab");
    tabs->setGeometry(0, 0, 371, 181);
    tabs->setWindowTitle("TabWidget");
    tabs->setAutoFillBackground(false);
    tabs->setStyleSheet("QTabWidget::pane{border:none;}\nQTabBar::tab{min-width:100px; color:#FFFFFF;"
                        " border-top-left-radius:3px; border-top-right-radius:3px; border-bottom-left-radius:3px;"
                        " border-bottom-right-radius:3px; padding:5px; margin-left:5px; margin-top:5px;}");
    tabs->addTab(SetupStereoTab(), "立体模式");
    tabs->addTab(SetupBasicTab(), "基本属性");
    tabs->addTab(SetupOtherTab(), "其他属性");
    tabs->setCurrentIndex(0);

    // Must follow the three tab setup calls so every named child exists when slots are matched by
    // name.
    QMetaObject::connectSlotsByName(this);
}

QWidget* SceneAttribute::SetupStereoTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab1");
    QGridLayout* grid = TabGrid(tab, "widget_2", "gridLayoutWidget_5", "gridLayout_12", QRect(70, 10, 291, 141));
    // The slots of this combo and the two others built from tables get the item text and turn it
    // into a code with CodeOf.
    mStereoMode = Combo(tab, "StereoModecomboBox", kStereoModes);
    mStereoMode->setMinimumSize(100, 20);
    mStereoMode->setStyleSheet(kComboStyle);
    mParallaxMode = Combo(tab, "ParallaxModecomboBox", kParallaxModes);
    mParallaxMode->setMinimumHeight(20);
    mParallaxMode->setStyleSheet(kComboStyle);
    mSeparation = new QLineEdit(tab);
    mSeparation->setObjectName("CameraSeparationlineEdit");
    mAngle = new QLineEdit(tab);
    mAngle->setObjectName("CameraAnglelineEdit");
    for (QLineEdit* edit : {mSeparation, mAngle}) {
        edit->setMinimumHeight(18);
        edit->setStyleSheet(QString(kComboStyle) + kRadii);
    }
    // Spacers on the even rows keep the widgets of rows 1, 3, 5 and 7 apart; the horizontal spacer
    // in column 2 keeps them at the left.
    for (int row : {0, 2, 4, 6, 8})
        grid->addItem(VerticalSpacer(), row, 0);
    grid->addWidget(WhiteLabel(tab, "label1", "立体模式"), 1, 0);
    grid->addWidget(mStereoMode, 1, 1);
    grid->addWidget(WhiteLabel(tab, "label_2", "视差模式"), 3, 0);
    grid->addWidget(mParallaxMode, 3, 1);
    grid->addWidget(WhiteLabel(tab, "label_3", "深度（毫米）"), 5, 0);
    grid->addWidget(mSeparation, 5, 1);
    grid->addWidget(WhiteLabel(tab, "label_4", "视角（度）"), 7, 0);
    grid->addWidget(mAngle, 7, 1);
    grid->addItem(HorizontalSpacer(), 1, 2);
    // Placed by fixed geometry on the tab's box, outside the grid.
    BlueBar(grid->parentWidget()->parentWidget(), "line", QRect(40, 0, 40, 16));
    return tab;
}

QWidget* SceneAttribute::SetupBasicTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab2");
    QGridLayout* grid = TabGrid(tab, "widget_3", "gridLayoutWidget_10", "gridLayout_14", QRect(70, 10, 291, 141));
    mSceneName = new QLineEdit(tab);
    mSceneName->setObjectName("SceneNamelineEdit");
    mSceneName->setMinimumHeight(18);
    mSceneName->setFrame(false);
    mSceneName->setStyleSheet(QString(kEditStyle) + kRadii);
    mSplit = Combo(tab, "SlipScenecomboBox", kSplitModes);
    mSplit->setMinimumHeight(20);
    mSplit->setStyleSheet(QString(kComboStyle) + kRadii);
    for (int row : {0, 2, 4})
        grid->addItem(VerticalSpacer(), row, 0);
    grid->addWidget(WhiteLabel(tab, "SceneNamelabel", "场景名称"), 1, 0);
    grid->addWidget(mSceneName, 1, 1);
    grid->addWidget(WhiteLabel(tab, "SlipScenelabel", "分屏显示"), 3, 0);
    grid->addWidget(mSplit, 3, 1);
    grid->addItem(HorizontalSpacer(), 1, 2);
    BlueBar(grid->parentWidget()->parentWidget(), "line_2", QRect(160, 0, 30, 21))->setFixedWidth(30);
    return tab;
}

QWidget* SceneAttribute::SetupOtherTab()
{
    QWidget* tab = new QWidget;
    tab->setObjectName("tab3");
    QGridLayout* grid = TabGrid(tab, "widget", "gridLayoutWidget", "gridLayout", QRect(31, 20, 301, 121));
    mGrid = WhiteCheckBox(tab, "LatLonGridCheckBox", "经纬网");
    mAtmosphere = WhiteCheckBox(tab, "AtmosphereCcheckBox", "大气");
    mOcean = WhiteCheckBox(tab, "OceanCheckBox", "海洋");
    mStatusBar = WhiteCheckBox(tab, "StatusBarCheckBox", "状态栏");
    mGridText = WhiteCheckBox(tab, "LatLonGridTextCheckBox", "经纬网文字");
    mSun = WhiteCheckBox(tab, "SunCheckBox", "太阳");
    mControlPlane = WhiteCheckBox(tab, "ControlPlaneCheckBox", "罗盘");
    mProcessBar = WhiteCheckBox(tab, "ProcessBarCheckBox", "进度条");
    mFps = WhiteCheckBox(tab, "FPSCheckBox", "帧率信息");
    mStar = WhiteCheckBox(tab, "StarCheckBox", "星空");
    mScale = WhiteCheckBox(tab, "ScaleCheckBox", "比例尺");
    mLogo = WhiteCheckBox(tab, "LOGOCheckBox", "LOGO");
    // Lays the twelve boxes out three rows by four; the const in the array is cast away to hand
    // them to the grid.
    const QCheckBox* const rows[3][4] = {{mGrid, mAtmosphere, mOcean, mStatusBar},
                                         {mGridText, mSun, mControlPlane, mProcessBar},
                                         {mFps, mStar, mScale, mLogo}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            grid->addWidget(const_cast<QCheckBox*>(rows[row][column]), row, column);
    BlueBar(grid->parentWidget()->parentWidget(), "line_3", QRect(270, 0, 40, 31));
    return tab;
}

Scene* SceneAttribute::CurrentScene() const
{
    // Null without a controller, so the slots that need a scene write nothing.
    return mEarthController ? mEarthController->GetScene() : nullptr;
}

Scene* SceneAttribute::StereoScene() const
{
    Scene* scene = CurrentScene();
    return scene && scene->GetStereoMode() != kNoStereo ? scene : nullptr;
}

// Stores the controller and fills the form only when it yields a scene; otherwise the widgets keep
// their values.
void SceneAttribute::GetEarthController(EarthController* pEarthController)
{
    mEarthController = pEarthController;
    if (CurrentScene())
        FillFromScene();
}

void SceneAttribute::FillFromScene()
{
    // The widgets' signals stay connected: each check box whose state changes runs its slot.
    Scene* scene = CurrentScene();
    const std::string name = scene->GetName().ToStd(250);
    // The view starts without stereo, whatever the scene held; the first item says so.
    scene->SetStereoMode(kNoStereo);
    // Shown in millimetres: the engine value times 1000, so 0.07 shows as 70.
    mSeparation->setText(QString::number(scene->GetCameraSeparation() * 1000, 'g', 6));
    mAngle->setText(QString::number(scene->GetCameraAngle(), 'g', 6));
    mSceneName->setText(QString::fromStdString(name));

    const SceneOptionPtr options = scene->GetSceneOption();
    const SunPtr sun = scene->GetSun();
    // FPS visibility is not read, so that box keeps its state.
    if (options) {
        // Checking the grid box runs its slot, which also checks the label box and so writes the
        // label option too.
        mGrid->setChecked(options->GetIsLatLonGridVisible());
        mAtmosphere->setChecked(options->GetIsAtmosphereVisible());
    }
    if (sun)
        mSun->setChecked(sun->GetIsVisible());
    if (options) {
        mStar->setChecked(options->GetIsStarVisible());
        mOcean->setChecked(options->GetIsOceanVisible());
        mStatusBar->setChecked(options->GetIsStatusBarVisible());
        mProcessBar->setChecked(options->GetIsProcessBarVisible());
        mControlPlane->setChecked(options->GetIsControlPlaneVisible());
        mScale->setChecked(options->GetIsScaleVisible());
    }
    // The logo box is always checked; going from unchecked runs on_LOGOCheckBox_stateChanged,
    // which emits SgnLOGOisVisible(false), while an already checked box emits nothing.
    mLogo->setChecked(true);
}

// Text outside the table gives code 0; item 6 gives 10.
void SceneAttribute::on_StereoModecomboBox_currentIndexChanged(const QString& text)
{
    Scene* scene = CurrentScene();
    // An emptied combo box chooses nothing.
    if (scene && !text.isEmpty())
        scene->SetStereoMode(CodeOf(kStereoModes, text, 0));
}

// Writes only while the scene is in a stereo mode; CodeOf gives 0 or 1 from the two items.
void SceneAttribute::on_ParallaxModecomboBox_currentIndexChanged(const QString& text)
{
    if (Scene* scene = StereoScene(); scene && !text.isEmpty())
        scene->SetParallaxMode(CodeOf(kParallaxModes, text, 0));
}

// Compares the typed millimetres with the engine value rounded to six significant digits and times
// 1000; when they differ it stores millimetres / 1000, so typing 70 stores 0.07. Non-numeric text
// gives 0.
void SceneAttribute::on_CameraSeparationlineEdit_editingFinished()
{
    Scene* scene = StereoScene();
    if (!scene)
        return;
    const QString entered = mSeparation->text();
    const double millimetres = entered.toDouble();
    const double shown = QString::number(scene->GetCameraSeparation(), 'g', 6).toDouble() * 1000;
    if (millimetres == shown)
        return;
    scene->SetCameraSeparation(millimetres / 1000);
    mSeparation->setText(entered);
}

// Compares text, not numbers: with the angle at 30, typing 30.0 differs from the shown 30 and is
// written again.
void SceneAttribute::on_CameraAnglelineEdit_editingFinished()
{
    Scene* scene = StereoScene();
    if (!scene)
        return;
    const QString entered = mAngle->text();
    if (entered == QString::number(scene->GetCameraAngle(), 'g', 6))
        return;
    scene->SetCameraAngle(entered.toDouble());
    mAngle->setText(entered);
}

// Runs on each keystroke, renaming the scene as the user types; setText during a fill does not
// trigger it.
void SceneAttribute::on_SceneNamelineEdit_textEdited(const QString& text)
{
    if (Scene* scene = CurrentScene())
        scene->SetName(NerqUnicodeString().FromStd(text.toStdString(), 250));
}

// Text not in the table gives 0, as does the first item.
void SceneAttribute::on_SlipScenecomboBox_currentIndexChanged(const QString& text)
{
    if (Scene* scene = CurrentScene(); scene && !text.isEmpty())
        scene->SetMultiViewportMode(CodeOf(kSplitModes, text, 0));
}

// Calls the given SceneOption setter through a member pointer with true for checked; does nothing
// without a scene or options, or for a partly checked box.
template <typename Setter> void SceneAttribute::SetOption(int state, Setter setter)
{
    Scene* scene = CurrentScene();
    const SceneOptionPtr options = scene ? scene->GetSceneOption() : SceneOptionPtr();
    if (options && state != Qt::PartiallyChecked)
        ((*options).*setter)(state == Qt::Checked);
}

// Checkable must come back before setChecked, which does nothing on a box that is not checkable;
// the label slot may have made it so. Mirroring the state then runs the label slot: unchecking the
// grid makes the label box uncheckable without writing its option.
void SceneAttribute::on_LatLonGridCheckBox_stateChanged(int state)
{
    mGridText->setCheckable(true);
    if (state == Qt::PartiallyChecked)
        return;
    SetOption(state, &SceneOption::SetIsLatLonGridVisible);
    mGridText->setChecked(state == Qt::Checked);
}

void SceneAttribute::on_LatLonGridTextCheckBox_stateChanged(int state)
{
    // The labels belong to the grid: without it the label box cannot be checked.
    if (!mGrid->isChecked()) {
        // The label option is left as it was; only the box is locked until the grid is checked
        // again.
        mGridText->setCheckable(false);
        return;
    }
    mGridText->setCheckable(true);
    SetOption(state, &SceneOption::SetIsLatLonGridTextVisible);
}

void SceneAttribute::on_AtmosphereCcheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsAtmosphereVisible);
}

// The sun is its own object, not a scene option, so it is handled apart from SetOption with the
// same rules.
void SceneAttribute::on_SunCheckBox_stateChanged(int state)
{
    Scene* scene = CurrentScene();
    const SunPtr sun = scene ? scene->GetSun() : SunPtr();
    if (sun && state != Qt::PartiallyChecked)
        sun->SetIsVisible(state == Qt::Checked);
}

void SceneAttribute::on_StarCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsStarVisible);
}

void SceneAttribute::on_OceanCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsOceanVisible);
}

void SceneAttribute::on_StatusBarCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsStatusBarVisible);
}

void SceneAttribute::on_ProcessBarCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsProcessBarVisible);
}

void SceneAttribute::on_ControlPlaneCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsControlPlaneVisible);
}

void SceneAttribute::on_ScaleCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsScaleVisible);
}

void SceneAttribute::on_FPSCheckBox_stateChanged(int state)
{
    SetOption(state, &SceneOption::SetIsFPSVisible);
}

// A partly checked box emits nothing.
void SceneAttribute::on_LOGOCheckBox_stateChanged(int state)
{
    // The main window's slot hides the logo on true: a checked box shows it.
    if (state == Qt::Checked)
        emit SgnLOGOisVisible(false);
    else if (state == Qt::Unchecked)
        emit SgnLOGOisVisible(true);
}
