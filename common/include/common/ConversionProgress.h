// Progress and cancel of one conversion, shared by every converter.
//
// A modal progress dialog is shown only when the program has widgets (a
// QApplication); tools and tests convert the same way without one. The cancel
// request is an atomic flag that workers may read at any time: it is set by the
// dialog's Cancel button (or by RequestCancel) and stays set until the
// conversion ends, whatever the dialog's value does. Only the GUI thread calls
// the other members.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;

class ConversionProgress
{
public:
    explicit ConversionProgress(const QString& title);
    ~ConversionProgress(); // hides and frees the dialog

    ConversionProgress(const ConversionProgress&) = delete;
    ConversionProgress& operator=(const ConversionProgress&) = delete;

    void SetLabel(const QString& label);
    void SetRange(int maximum);
    // Shows the value and lets pending events run (Cancel clicks among them).
    void SetValue(int value);

    bool IsCanceled() const { return mCanceled.load(std::memory_order_relaxed); }
    void RequestCancel() { mCanceled.store(true, std::memory_order_relaxed); }
    // The flag itself, for workers that outlive no conversion.
    const std::atomic<bool>& CancelFlag() const { return mCanceled; }

    // Waits on the GUI thread until `done` returns true: a short sleep, the
    // value from `progress` (when given) and pending events, in a loop.
    void WaitUntil(const std::function<bool()>& done, const std::function<int()>& progress = nullptr);

    // The dialog, or null without widgets (for tests that press Cancel).
    QProgressDialog* Dialog() const { return mDialog.get(); }

private:
    std::unique_ptr<QProgressDialog> mDialog;
    std::atomic<bool> mCanceled{false};
};
