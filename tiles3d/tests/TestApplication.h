// The export drivers show their progress in a dialog, so a test that runs a whole road needs an
// application object: one, off-screen, made by whichever test comes first.
#pragma once

#include <QApplication>

#include <cstdlib>

inline void EnsureTestApplication()
{
    static int argc = 1;
    static char name[] = "tiles3d_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}
