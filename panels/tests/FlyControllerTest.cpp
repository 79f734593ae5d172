// The fly-route panel: reading a route file into the scene's fly manager, the switches and the
// speed acting on the current route, the flight buttons, and what the user is told when a file
// cannot be used.
#include "PanelTestSupport.h"

#include "ViewerTestSupport.h"

#include <panels/FlyController.h>

#include <app/EarthController.h>

#include <engine/FlyManager.h>
#include <engine/FlyRoute.h>
#include <engine/FlyRoutes.h>
#include <engine/Scene.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

using namespace paneltest;

namespace {

// A route with two stops and every switch set; read back, the speed box shows 200 and each
// checkbox follows its attribute, e.g. tiltFixed false leaves its box unchecked.
const char* const kRoute =
    "<FlyRoutes>\n"
    "  <FlyRoute name=\"river\" speed=\"200\" altitudeFixed=\"true\" tiltFixed=\"false\" headingFixed=\"true\"\n"
    "            loop=\"false\" stopsVisible=\"false\" linesVisible=\"true\">\n"
    "    <Stop longitude=\"116.30\" latitude=\"39.90\" altitude=\"1500\" heading=\"0\" tilt=\"45\"/>\n"
    "    <Stop longitude=\"116.40\" latitude=\"39.95\" altitude=\"1200\" heading=\"30\" tilt=\"50\"/>\n"
    "  </FlyRoute>\n"
    "</FlyRoutes>\n";

// Shown whenever Play is pressed with no route held.
const char* const kNoRouteWarning = "飞行路径错误，请选择正确的飞行路径！";

// A panel whose file chooser answers what the test says.
class ScriptedFlyController : public FlyController
{
public:
    // Returned by the overridden chooser; an empty value acts as a cancelled dialog.
    QString answer;

protected:
    // Overriding the chooser keeps the tests from opening a real file dialog.
    QString AskForRouteFile() override { return answer; }
};

class FlyControllerTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { EnsureApplication(); }
    // Each test gets its own temporary folder with river.fpf written into it before the panel is
    // bound to the view.
    void SetUp() override
    {
        routeFile = folder.filePath("river.fpf");
        QFile file(routeFile);
        // A failed open ends the setup, so the test body does not run on a missing route file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kRoute);
        panel.GetEarthController(&view);
    }

    FlyManager& Manager() { return *view.GetScene()->GetFlyManager(); }
    // The route the panel acts on is read from the manager each time, so it reflects the latest
    // read or clear.
    FlyRoutePtr Route() { return Manager().GetRoutes()->GetCurrentRoute(); }

    // Chooses a file (empty: cancels) and returns the texts of the message boxes shown.
    QStringList Choose(const QString& path)
    {
        panel.answer = path;
        viewertest::ModalCatcher catcher;
        // Runs inside a catcher so any message box raised by the read is recorded, not left
        // waiting.
        catcher.Run([this] { Child<QToolButton>(&panel, "FlyRoutetoolButton")->click(); });
        return catcher.BoxTexts();
    }
    QStringList Press(const char* button)
    {
        viewertest::ModalCatcher catcher;
        // Collects the boxes a button raises, e.g. the no-route warning from Play.
        catcher.Run([&] { Child<QPushButton>(&panel, button)->click(); });
        return catcher.BoxTexts();
    }
    QCheckBox* Switch(const char* name) { return Child<QCheckBox>(&panel, name); }
    QLineEdit* Speed() { return Child<QLineEdit>(&panel, "SpeedlineEdit"); }

    // Declared first, so the folder and its route file outlive the panel and the view.
    QTemporaryDir folder;
    QString routeFile;
    EarthController view;
    ScriptedFlyController panel;
};

TEST_F(FlyControllerTest, ReadRouteShowsItsSpeedAndSwitchesWithoutChangingIt)
{
    // Reading a good file raises no box and shows the file's path in its line edit.
    EXPECT_TRUE(Choose(routeFile).isEmpty());
    EXPECT_EQ(Child<QLineEdit>(&panel, "FlyRoutelineEdit")->text(), routeFile);
    ASSERT_TRUE(Route());
    EXPECT_EQ(Speed()->text(), "200");
    const std::pair<const char*, bool> shown[] = {
        {"AltitudeCheckBox", true}, {"TiltFixedCheckBox", false},     {"HeadingFixedCheckBox", true},
        {"LoopCheckBox", false},    {"StopsVisibleCheckBox", false}, {"LinesVisibleCheckBox", true},
    };
    for (const auto& [name, on] : shown)
        EXPECT_EQ(Switch(name)->isChecked(), on) << name;
    // The route still holds the file's values, so filling the switches from it wrote nothing
    // different back.
    EXPECT_TRUE(Route()->GetIsAltitudeFixed());
    EXPECT_FALSE(Route()->GetIsTiltFixed());
    EXPECT_TRUE(Route()->GetIsHeadingFixed());
    EXPECT_FALSE(Route()->GetIsStopsVisible());
    EXPECT_EQ(Route()->GetSpeed(), 200.0);
}

TEST_F(FlyControllerTest, EachSwitchNamesAndChangesItsOwnSetting)
{
    struct Case
    {
        const char* name;
        const char* caption;
        // A pointer to the route's getter, so one loop checks every switch against its own
        // setting.
        bool (FlyRoute::*get)() const;
    };
    const Case cases[] = {
        {"AltitudeCheckBox", "高度锁定", &FlyRoute::GetIsAltitudeFixed},
        {"TiltFixedCheckBox", "倾斜角锁定", &FlyRoute::GetIsTiltFixed},
        {"HeadingFixedCheckBox", "方位角锁定", &FlyRoute::GetIsHeadingFixed},
        {"LoopCheckBox", "循环飞行", &FlyRoute::GetIsFlyingLoop},
        {"StopsVisibleCheckBox", "显示站点", &FlyRoute::GetIsStopsVisible},
        {"LinesVisibleCheckBox", "显示路线", &FlyRoute::GetIsLinesVisible},
    };
    Choose(routeFile);
    const FlyRoutePtr route = Route();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCheckBox* box = Switch(c.name);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.caption));
        box->setTristate(true);
        // Each box goes on, off, on and then to PartiallyChecked, which the route must take as
        // off.
        for (Qt::CheckState state : {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
            box->setCheckState(state);
            EXPECT_EQ(((*route).*c.get)(), state == Qt::Checked) << state;
        }
    }
}

TEST_F(FlyControllerTest, SpeedMustBeAPositiveNumber)
{
    struct Case
    {
        const char* typed;
        double speed;
        const char* shown;
    };
    // Only a finite number above zero is taken; every other entry keeps the last good speed, 150,
    // and the box shows it again. 12.5 shows that fractions are kept.
    const Case cases[] = {
        {"150", 150.0, "150"}, {"abc", 150.0, "150"}, {"", 150.0, "150"},     {"0", 150.0, "150"},
        {"-20", 150.0, "150"}, {"inf", 150.0, "150"}, {"12.5", 12.5, "12.5"},
    };
    Choose(routeFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Speed()->setText(QString::fromUtf8(c.typed));
        // Emitted by hand because setText alone does not emit editingFinished.
        emit Speed()->editingFinished();
        EXPECT_EQ(Route()->GetSpeed(), c.speed);
        EXPECT_EQ(Speed()->text(), c.shown);
    }
}

TEST_F(FlyControllerTest, FlightButtons)
{
    struct Step
    {
        const char* what;
        // Each step returns the texts of the boxes it raised.
        std::function<QStringList(FlyControllerTest&)> act;
        const char* warning;   // nullptr: none
        FlyStatus status;
    };
    // Changing the route is refused while flying or paused; a cancelled dialog keeps the route;
    // after clearing, Play warns again just as before any file.
    const Step steps[] = {
        {"start before any file", [](FlyControllerTest& t) { return t.Press("PlayButton"); }, kNoRouteWarning, FS_Stop},
        {"pause without a manager held", [](FlyControllerTest& t) { return t.Press("PauseButton"); }, nullptr, FS_Stop},
        {"read the route", [](FlyControllerTest& t) { return t.Choose(t.routeFile); }, nullptr, FS_Stop},
        {"start", [](FlyControllerTest& t) { return t.Press("PlayButton"); }, nullptr, FS_Play},
        {"another file while flying", [](FlyControllerTest& t) { return t.Choose(t.routeFile); },
         "飞行中不能更换飞行路径，请先停止飞行！", FS_Play},
        {"pause", [](FlyControllerTest& t) { return t.Press("PauseButton"); }, nullptr, FS_Pause},
        {"another file while paused", [](FlyControllerTest& t) { return t.Choose(t.routeFile); },
         "飞行中不能更换飞行路径，请先停止飞行！", FS_Pause},
        {"stop", [](FlyControllerTest& t) { return t.Press("StopButton"); }, nullptr, FS_Stop},
        {"cancelled dialog keeps the route", [](FlyControllerTest& t) { return t.Choose(QString()); }, nullptr, FS_Stop},
        {"start again", [](FlyControllerTest& t) { return t.Press("PlayButton"); }, nullptr, FS_Play},
        {"stop again", [](FlyControllerTest& t) { return t.Press("StopButton"); }, nullptr, FS_Stop},
        {"clear the routes", [](FlyControllerTest& t) { return t.Press("ClearRoutesButton"); }, nullptr, FS_Stop},
        {"start after clearing", [](FlyControllerTest& t) { return t.Press("PlayButton"); }, kNoRouteWarning, FS_Stop},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Steps share this fixture, so each starts from the state the step before left.
        const QStringList boxes = s.act(*this);
        EXPECT_EQ(boxes, s.warning ? QStringList{QString::fromUtf8(s.warning)} : QStringList());
        EXPECT_EQ(Manager().GetFlyStatus(), s.status);
    }
    // Clearing removes every route and empties the speed and path boxes.
    EXPECT_EQ(Manager().GetRoutes()->GetCount(), 0);
    EXPECT_TRUE(Speed()->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(&panel, "FlyRoutelineEdit")->text().isEmpty());
}

TEST_F(FlyControllerTest, ClearingSwitchesTheHeldRouteOff)
{
    Choose(routeFile);
    const FlyRoutePtr route = Route();
    // Clearing unchecks every box, and the route still held here is switched off too, although the
    // file set these three on.
    Press("ClearRoutesButton");
    for (const char* name : {"AltitudeCheckBox", "TiltFixedCheckBox", "HeadingFixedCheckBox", "LoopCheckBox",
                             "StopsVisibleCheckBox", "LinesVisibleCheckBox"})
        EXPECT_FALSE(Switch(name)->isChecked()) << name;
    EXPECT_FALSE(route->GetIsAltitudeFixed());
    EXPECT_FALSE(route->GetIsHeadingFixed());
    EXPECT_FALSE(route->GetIsLinesVisible());
}

TEST_F(FlyControllerTest, UnreadableFilesAreReported)
{
    const QString broken = folder.filePath("broken.fpf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file with a single stop and no closing FlyRoutes tag; together with a missing file and the
    // folder itself, these are the three inputs that cannot be read.
    file.write("<FlyRoutes><FlyRoute name=\"one stop\"><Stop longitude=\"1\" latitude=\"2\"/></FlyRoute>");
    file.close();
    const QString cases[] = {broken, folder.filePath("missing.fpf"), folder.path()};
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        // A good route is read first each time, so the test shows that a failed read drops it
        // rather than keeping it.
        Choose(routeFile);
        const QStringList boxes = Choose(path);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.front(), "无法读取飞行路径文件，请选择正确的飞行路径！");
        // After the failed read Play finds no route and warns.
        EXPECT_EQ(Press("PlayButton"), QStringList{QString::fromUtf8(kNoRouteWarning)});
        EXPECT_EQ(Manager().GetFlyStatus(), FS_Stop);
        // The switches no longer act on the dropped route.
        Switch("LoopCheckBox")->setChecked(true);
        // Checking a box does not bring a route back.
        EXPECT_EQ(Manager().GetRoutes()->GetCount(), 0);
    }
}

TEST_F(FlyControllerTest, WithoutViewNothingIsReadOrFlown)
{
    // A panel never bound to a view.
    ScriptedFlyController alone;
    alone.answer = routeFile;
    viewertest::ModalCatcher catcher;
    catcher.Run([&] {
        Child<QToolButton>(&alone, "FlyRoutetoolButton")->click();
        Child<QPushButton>(&alone, "PauseButton")->click();
        Child<QPushButton>(&alone, "StopButton")->click();
        Child<QPushButton>(&alone, "ClearRoutesButton")->click();
        Child<QCheckBox>(&alone, "LoopCheckBox")->setChecked(true);
        Child<QLineEdit>(&alone, "SpeedlineEdit")->setText("abc");
        emit Child<QLineEdit>(&alone, "SpeedlineEdit")->editingFinished();
        Child<QPushButton>(&alone, "PlayButton")->click();
    });
    // Every action is ignored except Play, which warns once.
    EXPECT_EQ(catcher.BoxTexts(), QStringList{QString::fromUtf8(kNoRouteWarning)});
    // The bad speed entry is left as typed, with no speed shown in its place.
    EXPECT_EQ(Child<QLineEdit>(&alone, "SpeedlineEdit")->text(), "abc");
}

} // namespace
