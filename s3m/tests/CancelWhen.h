// Test helper: presses Cancel on a converter's progress at the first of the
// conversion's progress steps (which run on the test's thread) where a
// condition holds, as a user's click on the dialog's button reaches it.
//
// The condition is looked at once in every round of events that a step runs:
// a queued call that queues itself again. Each round delivers the calls queued
// before it began, so no step is missed, whatever the timing.
#pragma once

#include <s3m/S3MBTool.h>

#include <common/ConversionProgress.h>

#include <QCoreApplication>
#include <QObject>

#include <functional>

class CancelWhen
{
public:
    CancelWhen(S3MBTool& tool, std::function<bool()> when) : mTool(tool), mWhen(std::move(when))
    {
        static int argc = 1;
        static char name[] = "s3m_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* application =
            QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
        (void)application;
        LookAtTheNextRound();
    }
    bool Pressed() const { return mPressed; }

private:
    void LookAtTheNextRound()
    {
        QMetaObject::invokeMethod(
            &mReceiver,
            [this] {
                if (mTool.mProgress && mWhen()) {
                    mTool.mProgress->RequestCancel();
                    mPressed = true;
                    return;
                }
                LookAtTheNextRound();
            },
            Qt::QueuedConnection);
    }

    S3MBTool& mTool;
    std::function<bool()> mWhen;
    // Queued calls die with it.
    QObject mReceiver;
    bool mPressed = false;
};
