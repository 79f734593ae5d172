// Closing the main window while it draws a paged layer: drawing stops as the close starts, the
// scene's graphics go before the window does, and no round of opening and closing fails.
#include "ShownWindow.h"

#include <engine/FlyingOperator.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/OsgbTileSet.h>
#include <testdata/RequireDisplay.h>

#include <osg/Notify>
#include <osg/ref_ptr>

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

// The scene graph's warnings about OpenGL errors, while it lives.
class GlErrorLog : public osg::NotifyHandler
{
public:
    void notify(osg::NotifySeverity, const char* message) override
    {
        if (std::string(message).find("OpenGL error") != std::string::npos)
            errors.push_back(message);
    }
    std::vector<std::string> errors;
};

TEST(WindowClose, ClosingAWindowThatDrawsAPagedLayerStopsDrawingAndReleasesItsGraphicsFirst)
{
    REQUIRE_DISPLAY(testdata::HasXDisplay());
    EnsureApplication();
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path().toStdString();
    options.folderCount = 4;
    options.depth = 2;
    options.largeTile = false;
    options.unwrittenFinerFiles = true;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    osg::ref_ptr<GlErrorLog> log = new GlErrorLog;
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    osg::setNotifyHandler(log.get());
    for (int round = 0; round < 6; ++round) {
        std::unique_ptr<Velmor_Qt> window(new Velmor_Qt);
        SceneControl* control = ShowOnDisplay(*window, 480, 360);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsDrawing());
        QMetaObject::invokeMethod(window.get(), "AddLocalLayer", Q_ARG(QString, QString::fromStdString(set.profilePath)));
        // Closing while the flight goes on and tiles come in, later in every round.
        const long long shown = control->GetFrameCount();
        ASSERT_TRUE(WaitUntil([&] { return control->GetFrameCount() >= shown + 2 + 3 * round; }));
        window->close();
        const long long frames = control->GetFrameCount();
        EXPECT_FALSE(control->IsDrawing()) << "round " << round;
        QTest::qWait(80);
        EXPECT_EQ(control->GetFrameCount(), frames) << "no frame after the close, round " << round;
        window.reset();
        QTest::qWait(20);
    }
    osg::setNotifyHandler(previous.get());
    EXPECT_TRUE(log->errors.empty()) << log->errors.front();
}

} // namespace
