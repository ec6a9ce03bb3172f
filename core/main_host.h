// What the core needs of the main window and the progress window: small interfaces owned here
// and implemented by the windows, so that the core never depends on them.
#pragma once

#include <QString>
#include <functional>

class PlaylistModel;
class SharedState;
class QWidget;

// The progress window as the importer and drop processing drive it. Using any of it loads the
// window when it is not loaded; loading hides the main window (until the end of the drop).
class ProgressView {
  public:
    virtual ~ProgressView() = default;
    // Bar to 0, then the label "0%".
    virtual void Reset() = 0;
    // Shown, not modal: visible and active; returns at once.
    virtual void Show() = 0;
    // The bar's value and maximum, single-precision numbers; the minimum is 0.
    virtual float Value() const = 0;
    virtual void SetValue(float value) = 0;
    virtual void SetMax(float max) = 0;
    // The percentage label.
    virtual void SetPercText(const QString& text) = 0;
    // Discards the window and its state; nothing when it is not loaded.
    virtual void Unload() = 0;
};

// The main window as drop processing, saving and sending use it: the shared state, the list's
// document, the busy state (the controls, the window itself, the display timer) and the progress view.
class MainHost {
  public:
    virtual ~MainHost() = default;
    // The flags, file channel 1, the settings store and the event pump: the main window owns them.
    virtual SharedState& Shared() = 0;
    // The owner of the message boxes and dialogs that the core asks the platform's desktop
    // for; the core only hands it on.
    virtual QWidget* Window() = 0;
    virtual PlaylistModel& List() = 0;
    // List1, Del_One, dell_all, closebtm and Save_playlist, switched in this order.
    virtual void SetBusyControlsEnabled(bool enabled) = 0;
    virtual void SetTimerEnabled(bool enabled) = 0;
    // Shows the main window again (loading the progress window hid it).
    virtual void ShowWindow() = 0;
    // Runs `call` from the event loop once the current event has been handled; never when the
    // window is gone by then.
    virtual void Later(std::function<void()> call) = 0;
    virtual ProgressView& Progress() = 0;
};
