// What the core needs of the main window and the progress window, owned here and implemented
// by the windows, so that the core never depends on them.
#pragma once

#include <QString>

class QWidget;
class ListBox;

// The progress window as the importer drives it.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Bar to 0 and label "0%"; loads the window first when it is not loaded (its load hides the
    // main window).
    virtual void Reset() = 0;
    virtual void Show() = 0;
    virtual float Value() const = 0;
    virtual void SetValue(float value) = 0;
    virtual void SetMax(float max) = 0;
    virtual void SetPercText(const QString& text) = 0;
    // Discards the window; nothing when it is not loaded.
    virtual void Unload() = 0;
};

// The main window as drop processing, saving and sending use it.
class MainHost {
public:
    virtual ~MainHost() = default;
    virtual QWidget* Window() = 0;
    virtual ListBox& ListControl() = 0;
    // List1, Del_One, dell_all, closebtm and Save_playlist, switched in this order.
    virtual void SetBusyControlsEnabled(bool enabled) = 0;
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual ProgressView& Progress() = 0;
};

// The running main window; set while it exists.
MainHost* TheMain();
void SetTheMain(MainHost* host);
