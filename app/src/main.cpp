// Process entry of the viewer: the crash handlers and the resource collection are in place
// before main runs; main shows the main window maximized and runs the event loop.
#include <app/Velmor_Qt.h>

#include <toolkit/KxLogFile.h>

#include <QApplication>

namespace {

// Installed during static initialization, so that even a crash while Qt starts leaves its line
// in the log. The collection of pictures registers itself the same way (resources/).
const bool gCrashHandlersInstalled = KxLogFile::InstallCrashHandler();

} // namespace

int main(int argc, char* argv[])
{
    (void)gCrashHandlersInstalled;
    QApplication application(argc, argv);
    Velmor_Qt window;
    window.showMaximized();
    return application.exec();
}
