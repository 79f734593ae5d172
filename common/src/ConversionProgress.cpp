// Progress and cancel of one conversion.
#include <common/ConversionProgress.h>

#include <QApplication>
#include <QProgressDialog>

#include <chrono>
#include <thread>

// Without a QApplication, for example under a bare QCoreApplication, mDialog stays null. Every
// method here then skips the dialog.
ConversionProgress::ConversionProgress(const QString& title)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    mDialog = std::make_unique<QProgressDialog>();
    mDialog->setWindowTitle(title);
    mDialog->setWindowModality(Qt::ApplicationModal);
    // Reaching the maximum must neither hide the dialog nor forget a Cancel.
    mDialog->setAutoReset(false);
    mDialog->setAutoClose(false);
    mDialog->setMinimumDuration(0);
    // Pressing Cancel requests the cancel at once. SetValue and WaitUntil also check wasCanceled
    // on each round.
    QObject::connect(mDialog.get(), &QProgressDialog::canceled, [this] { RequestCancel(); });
    mDialog->show();
}

ConversionProgress::~ConversionProgress()
{
    if (mDialog) {
        mDialog->hide();
        mDialog->reset();
    }
}

void ConversionProgress::SetLabel(const QString& label)
{
    if (mDialog)
        mDialog->setLabelText(label);
}

void ConversionProgress::SetRange(int maximum)
{
    if (mDialog)
        mDialog->setRange(0, maximum);
}

// Cancel is read before setValue. With autoReset off, reaching the maximum does not clear it
// anyway. Events are processed even when there is no dialog, so a QCoreApplication still handles
// its events.
void ConversionProgress::SetValue(int value)
{
    if (mDialog) {
        if (mDialog->wasCanceled())
            RequestCancel();
        mDialog->setValue(value);
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Polls done() every 10 ms on the calling thread. With a progress callback, each poll goes through
// SetValue; otherwise it only pumps events and checks Cancel. It returns only once done() is true,
// even after a cancel.
void ConversionProgress::WaitUntil(const std::function<bool()>& done, const std::function<int()>& progress)
{
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (progress) {
            SetValue(progress());
            continue;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (mDialog && mDialog->wasCanceled())
            RequestCancel();
    }
}
