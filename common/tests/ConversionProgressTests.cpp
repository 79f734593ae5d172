// The shared progress helper: the cancel request outlives the dialog's value,
// workers read it without touching widgets, and it works without a GUI.
#include <common/ConversionProgress.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Presses the dialog's Cancel button as a user would.
void PressCancel(QProgressDialog* dialog)
{
    QPushButton* button = dialog->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
}

TEST(ConversionProgressTest, WithoutWidgetsThereIsNoDialogAndCancelStillWorks)
{
    ConversionProgress progress("export");
    EXPECT_EQ(progress.Dialog(), nullptr);
    progress.SetRange(3);
    progress.SetValue(3);
    EXPECT_FALSE(progress.IsCanceled());
    progress.RequestCancel();
    EXPECT_TRUE(progress.IsCanceled());
}

TEST(ConversionProgressTest, CancelPressedStaysSetWhenTheValueReachesTheMaximum)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "common_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    {
        ConversionProgress progress("export");
        ASSERT_NE(progress.Dialog(), nullptr);
        progress.SetRange(4);
        progress.SetValue(1);
        PressCancel(progress.Dialog());
        progress.SetValue(4);
        EXPECT_TRUE(progress.IsCanceled());
    }
    {
        // A worker waits for the flag; the GUI thread keeps events flowing.
        ConversionProgress progress("export");
        std::atomic<bool> workerSawCancel{false};
        std::thread worker([&] {
            while (!progress.CancelFlag().load())
                std::this_thread::yield();
            workerSawCancel = true;
        });
        int polls = 0;
        progress.WaitUntil([&] { return workerSawCancel.load(); },
                           [&] {
                               if (++polls == 3)
                                   PressCancel(progress.Dialog());
                               return polls;
                           });
        worker.join();
        EXPECT_TRUE(workerSawCancel);
        EXPECT_FALSE(progress.Dialog()->isHidden());
    }
}

} // namespace
