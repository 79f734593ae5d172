// The scene properties panel: the fill from the scene (stereo forced off, the logo shown), the
// stereo, split and name settings, the decorations, the grid labels that follow the grid, and
// the panel without a view.
#include "PanelTestSupport.h"

#include <panels/SceneAttribute.h>

#include <app/EarthController.h>

#include <engine/Scene.h>
#include <engine/SceneOption.h>
#include <engine/Sun.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <functional>

using namespace paneltest;

namespace {

// The view is declared before the panel, so the panel is destroyed first and never outlives the
// view it was given.
class SceneAttributeTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { EnsureApplication(); }

    Scene& TheScene() { return *view.GetScene(); }
    SceneOption& Options() { return *view.GetScene()->GetSceneOption(); }
    QComboBox* Combo(const char* name) { return Child<QComboBox>(&panel, name); }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(&panel, name); }
    QCheckBox* Check(const char* name) { return Child<QCheckBox>(&panel, name); }
    // setText does not emit editingFinished, so the signal is emitted by hand to apply the text.
    void Enter(const char* edit, const char* text)
    {
        Edit(edit)->setText(QString::fromUtf8(text));
        emit Edit(edit)->editingFinished();
    }
    // Hands the view to the panel, which fills its widgets from the scene.
    void Open()
    {
        panel.GetEarthController(&view);
    }

    EarthController view;
    SceneAttribute panel;
};

TEST_F(SceneAttributeTest, FillForcesMonoAndShowsTheScene)
{
    // Stereo mode 2 is set before opening; the panel replaces it with 11, the no-stereo code.
    TheScene().SetStereoMode(2);
    TheScene().SetName(NerqUnicodeString().FromStd("城市场景"));
    // Separation 0.065 shows as 65, the stored value times 1000.
    TheScene().SetCameraSeparation(0.065);
    TheScene().SetCameraAngle(37.5);
    Options().SetIsOceanVisible(false);
    Options().SetIsScaleVisible(true);
    TheScene().GetSun()->SetIsVisible(false);
    // Spied before Open so the emission made while filling is counted.
    QSignalSpy logo(&panel, &SceneAttribute::SgnLOGOisVisible);
    Open();

    EXPECT_EQ(TheScene().GetStereoMode(), 11);
    EXPECT_EQ(Combo("StereoModecomboBox")->currentText(), "非立体");
    EXPECT_EQ(Edit("CameraSeparationlineEdit")->text(), "65");
    EXPECT_EQ(Edit("CameraAnglelineEdit")->text(), "37.5");
    EXPECT_EQ(Edit("SceneNamelineEdit")->text(), "城市场景");
    // Grid and grid labels are expected checked though nothing above sets them.
    const std::pair<const char*, bool> boxes[] = {
        {"LatLonGridCheckBox", true}, {"LatLonGridTextCheckBox", true}, {"AtmosphereCcheckBox", true},
        {"SunCheckBox", false},       {"OceanCheckBox", false},         {"ScaleCheckBox", true},
        {"LOGOCheckBox", true},       {"FPSCheckBox", false},
    };
    for (const auto& [name, on] : boxes)
        EXPECT_EQ(Check(name)->isChecked(), on) << name;
    // The grid was on, so its labels were turned on with it; nothing else changed.
    EXPECT_TRUE(Options().GetIsLatLonGridTextVisible());
    EXPECT_FALSE(Options().GetIsOceanVisible());
    EXPECT_FALSE(TheScene().GetSun()->GetIsVisible());
    // One emission, false while the logo box is checked: the signal carries the opposite of the
    // box.
    ASSERT_EQ(logo.count(), 1);
    EXPECT_FALSE(logo.at(0).at(0).toBool());
}

TEST_F(SceneAttributeTest, StereoSplitAndParallaxCodes)
{
    struct Case
    {
        const char* combo;
        const char* item;
        int (Scene::*get)() const;
        int code;
    };
    // Items are picked by text; the codes do not follow the item order, e.g. positive parallax is
    // 1, four viewports is 3 and three viewports is 4.
    const Case cases[] = {
        {"StereoModecomboBox", "互补色立体", &Scene::GetStereoMode, 0},
        {"StereoModecomboBox", "四缓存式立体", &Scene::GetStereoMode, 1},
        {"StereoModecomboBox", "水平跨越式立体", &Scene::GetStereoMode, 2},
        {"StereoModecomboBox", "垂直跨越式立体", &Scene::GetStereoMode, 3},
        {"StereoModecomboBox", "Oculus VR", &Scene::GetStereoMode, 9},
        {"StereoModecomboBox", "HTC Vive", &Scene::GetStereoMode, 10},
        {"ParallaxModecomboBox", "正视差", &Scene::GetParallaxMode, 1},
        {"ParallaxModecomboBox", "负视差", &Scene::GetParallaxMode, 0},
        {"SlipScenecomboBox", "水平分屏", &Scene::GetMultiViewportMode, 1},
        {"SlipScenecomboBox", "垂直分屏", &Scene::GetMultiViewportMode, 2},
        {"SlipScenecomboBox", "三视口", &Scene::GetMultiViewportMode, 4},
        {"SlipScenecomboBox", "四视口", &Scene::GetMultiViewportMode, 3},
        {"SlipScenecomboBox", "不使用分屏", &Scene::GetMultiViewportMode, 0},
        {"StereoModecomboBox", "非立体", &Scene::GetStereoMode, 11},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Combo(c.combo)->setCurrentText(QString::fromUtf8(c.item));
        // Calls the case's getter on the scene through the member pointer.
        EXPECT_EQ((TheScene().*c.get)(), c.code);
    }
    // The last item, the second "非立体", also means no stereo.
    Combo("StereoModecomboBox")->setCurrentIndex(1);
    Combo("StereoModecomboBox")->setCurrentIndex(7);
    EXPECT_EQ(TheScene().GetStereoMode(), 11);
}

TEST_F(SceneAttributeTest, StereoSettingsWaitForAStereoMode)
{
    struct Step
    {
        const char* what;
        std::function<void(SceneAttributeTest&)> act;
        double separation;
        double angle;
        int parallax;
        const char* separationShown;
    };
    // Without a stereo mode the separation, angle and parallax stay in the widgets only, and
    // choosing a mode does not apply the 80 still shown. Typed 70 is stored divided by 1000, as
    // 0.07. Parallax goes to 0 and back to 1 because index 1 was already chosen in the first step,
    // so choosing it again would fire nothing.
    const Step steps[] = {
        {"parallax without stereo", [](auto& t) { t.Combo("ParallaxModecomboBox")->setCurrentIndex(1); }, 0.065, 45, 0, "65"},
        {"separation without stereo", [](auto& t) { t.Enter("CameraSeparationlineEdit", "80"); }, 0.065, 45, 0, "80"},
        {"angle without stereo", [](auto& t) { t.Enter("CameraAnglelineEdit", "30"); }, 0.065, 45, 0, "80"},
        {"anaglyph", [](auto& t) { t.Combo("StereoModecomboBox")->setCurrentIndex(1); }, 0.065, 45, 0, "80"},
        {"same separation", [](auto& t) { t.Enter("CameraSeparationlineEdit", "65"); }, 0.065, 45, 0, "65"},
        {"new separation", [](auto& t) { t.Enter("CameraSeparationlineEdit", "70"); }, 0.07, 45, 0, "70"},
        {"new angle", [](auto& t) { t.Enter("CameraAnglelineEdit", "30"); }, 0.07, 30, 0, "70"},
        {"positive parallax", [](auto& t) { t.Combo("ParallaxModecomboBox")->setCurrentIndex(0); t.Combo("ParallaxModecomboBox")->setCurrentIndex(1); }, 0.07, 30, 1, "70"},
    };
    // Set before Open so the edits start from 65 and 45.
    TheScene().SetCameraSeparation(0.065);
    TheScene().SetCameraAngle(45);
    Open();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(*this);
        EXPECT_DOUBLE_EQ(TheScene().GetCameraSeparation(), s.separation);
        EXPECT_DOUBLE_EQ(TheScene().GetCameraAngle(), s.angle);
        EXPECT_EQ(TheScene().GetParallaxMode(), s.parallax);
        EXPECT_EQ(Edit("CameraSeparationlineEdit")->text(), s.separationShown);
    }
}

TEST_F(SceneAttributeTest, NameChangesWithEveryKeystroke)
{
    Open();
    for (const char* typed : {"北", "北京", "北京 3D"}) {
        emit Edit("SceneNamelineEdit")->textEdited(QString::fromUtf8(typed));
        // The scene name follows each textEdited at once, without waiting for editing to finish.
        EXPECT_EQ(TheScene().GetName().ToStd(250), typed);
    }
}

TEST_F(SceneAttributeTest, DecorationsFollowTheirBoxes)
{
    struct Case
    {
        const char* box;
        std::function<bool(SceneAttributeTest&)> shown;
    };
    const Case cases[] = {
        {"AtmosphereCcheckBox", [](auto& t) { return t.Options().GetIsAtmosphereVisible(); }},
        {"StarCheckBox", [](auto& t) { return t.Options().GetIsStarVisible(); }},
        {"OceanCheckBox", [](auto& t) { return t.Options().GetIsOceanVisible(); }},
        {"StatusBarCheckBox", [](auto& t) { return t.Options().GetIsStatusBarVisible(); }},
        {"ProcessBarCheckBox", [](auto& t) { return t.Options().GetIsProcessBarVisible(); }},
        {"ControlPlaneCheckBox", [](auto& t) { return t.Options().GetIsControlPlaneVisible(); }},
        {"ScaleCheckBox", [](auto& t) { return t.Options().GetIsScaleVisible(); }},
        {"FPSCheckBox", [](auto& t) { return t.Options().GetIsFPSVisible(); }},
        {"SunCheckBox", [](auto& t) { return t.TheScene().GetSun()->GetIsVisible(); }},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        QCheckBox* box = Check(c.box);
        // Tristate lets the test reach the partly checked state.
        box->setTristate(true);
        // The final Checked after the partial state shows the box still turns the setting on.
        for (Qt::CheckState state : {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}) {
            box->setCheckState(state);
            // A partly checked box leaves the setting as it was: off after the step before.
            EXPECT_EQ(c.shown(*this), state == Qt::Checked) << state;
        }
    }
}

TEST_F(SceneAttributeTest, GridLabelsFollowTheGrid)
{
    Open();
    QCheckBox* grid = Check("LatLonGridCheckBox");
    QCheckBox* labels = Check("LatLonGridTextCheckBox");
    ASSERT_TRUE(grid->isChecked());
    ASSERT_TRUE(labels->isChecked());

    // Unchecking the grid unchecks the labels box and makes it uncheckable.
    grid->setChecked(false);
    EXPECT_FALSE(Options().GetIsLatLonGridVisible());
    EXPECT_FALSE(labels->isChecked());
    EXPECT_FALSE(labels->isCheckable());
    EXPECT_TRUE(Options().GetIsLatLonGridTextVisible());   // no call turns the labels off

    // Clicking an uncheckable box leaves it unchecked.
    labels->click();
    EXPECT_FALSE(labels->isChecked());

    // Turning the grid back on restores the labels box checked.
    grid->setChecked(true);
    EXPECT_TRUE(Options().GetIsLatLonGridVisible());
    EXPECT_TRUE(labels->isChecked());
    // With the grid on, the labels box drives the labels option directly.
    labels->setChecked(false);
    EXPECT_FALSE(Options().GetIsLatLonGridTextVisible());
    labels->setChecked(true);
    EXPECT_TRUE(Options().GetIsLatLonGridTextVisible());
}

TEST_F(SceneAttributeTest, LogoBoxSendsTheHideFlag)
{
    Open();
    // Spied after Open so only the box changes below are counted.
    QSignalSpy logo(&panel, &SceneAttribute::SgnLOGOisVisible);
    QCheckBox* box = Check("LOGOCheckBox");
    box->setTristate(true);
    box->setCheckState(Qt::Unchecked);
    box->setCheckState(Qt::PartiallyChecked);
    box->setCheckState(Qt::Checked);
    // The partly checked state sends nothing: unchecked sends true, checked sends false.
    ASSERT_EQ(logo.count(), 2);
    EXPECT_TRUE(logo.at(0).at(0).toBool());
    EXPECT_FALSE(logo.at(1).at(0).toBool());
}

TEST_F(SceneAttributeTest, EmptiedCombosAndNoViewChangeNothing)
{
    Open();
    // Index 1 stores stereo code 0 and split index 3 stores code 4; emptying the combos afterwards
    // must keep both.
    Combo("StereoModecomboBox")->setCurrentIndex(1);
    Combo("SlipScenecomboBox")->setCurrentIndex(3);
    for (const char* name : {"StereoModecomboBox", "ParallaxModecomboBox", "SlipScenecomboBox"})
        Combo(name)->setCurrentIndex(-1);
    EXPECT_EQ(TheScene().GetStereoMode(), 0);
    EXPECT_EQ(TheScene().GetMultiViewportMode(), 4);

    // A second panel given a null view: every combo, box and edit handler must cope without a
    // scene.
    SceneAttribute alone;
    alone.GetEarthController(nullptr);
    for (QComboBox* combo : alone.findChildren<QComboBox*>())
        combo->setCurrentIndex(1);
    for (QCheckBox* box : alone.findChildren<QCheckBox*>())
        box->setChecked(true);
    // setText does not emit textEdited or editingFinished, so both are emitted by hand.
    for (QLineEdit* edit : alone.findChildren<QLineEdit*>()) {
        edit->setText("12");
        emit edit->textEdited("12");
        emit edit->editingFinished();
    }
    // The logo box still takes the check without a view.
    EXPECT_TRUE(Child<QCheckBox>(&alone, "LOGOCheckBox")->isChecked());
}

} // namespace
