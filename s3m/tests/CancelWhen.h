// Test helper: presses Cancel on a converter's progress at the first round of
// events of the conversion (which runs on the test's thread) where a condition
// holds, as a user's click on the dialog's button reaches it.
#pragma once

#include <s3m/S3MBTool.h>

#include <common/ConversionProgress.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>

class CancelWhen
{
public:
    CancelWhen(S3MBTool& tool, std::function<bool()> when)
    {
        static int argc = 1;
        static char name[] = "s3m_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* application =
            QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
        (void)application;
        QObject::connect(&mTimer, &QTimer::timeout, [this, &tool, when] {
            if (!mPressed && tool.mProgress && when()) {
                tool.mProgress->RequestCancel();
                mPressed = true;
            }
        });
        mTimer.start(0);
    }
    bool Pressed() const { return mPressed; }

private:
    QTimer mTimer;
    bool mPressed = false;
};
