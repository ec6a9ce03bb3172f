// Stand-ins for the windows that drop processing and the importer drive: a progress view and a
// main window that record what they are asked to do.
#pragma once

#include "core/main_host.h"
#include "core/shared.h"
#include "support/test_env.h"
#include "ui/list_box.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// The progress window as a log: "reset", "show", "max:N", "perc:T", "value:V", "unload". The
// window-level calls (reset, show, unload) go to `events` too, when it is set.
class RecordingProgress final : public ProgressView {
  public:
    QStringList log;
    QStringList* events = nullptr;
    bool loaded = false;
    float value = 0.0f;
    float max = 100.0f;
    std::function<void()> onShow;

    void Reset() override {
        loaded = true;
        value = 0.0f;
        note(QStringLiteral("reset"));
    }
    void Show() override {
        loaded = true;
        note(QStringLiteral("show"));
        if (onShow)
            onShow();
    }
    float Value() const override { return value; }
    void SetValue(float v) override {
        value = v;
        log << QStringLiteral("value:%1").arg(double(v));
    }
    void SetMax(float m) override {
        max = m;
        log << QStringLiteral("max:%1").arg(double(m));
    }
    void SetPercText(const QString& text) override { log << QStringLiteral("perc:") + text; }
    void Unload() override {
        if (loaded)
            note(QStringLiteral("unload"));
        loaded = false;
    }

  private:
    void note(const QString& call) {
        log << call;
        if (events)
            *events << call;
    }
};

// A main window stand-in: a real window with a real list; the busy state, the timer and the
// progress window's reset, show and unload are recorded in one log.
class RecordingHost final : public MainHost {
  public:
    // The shared state's settings store on a fresh file.
    RecordingHost() : list(new ListBox(&window)) {
        progress.events = &log;
        testenv::FreshSettingsFile(shared.settings);
    }
    SharedState shared;
    QWidget window;
    ListBox* list;
    RecordingProgress progress;
    QStringList log;

    SharedState& Shared() override { return shared; }
    QWidget* Window() override { return &window; }
    PlaylistModel& List() override { return list->Model(); }
    void SetBusyControlsEnabled(bool enabled) override {
        list->setEnabled(enabled);
        log << (enabled ? QStringLiteral("controls on") : QStringLiteral("controls off"));
    }
    void SetTimerEnabled(bool enabled) override {
        log << (enabled ? QStringLiteral("timer on") : QStringLiteral("timer off"));
    }
    void ShowWindow() override { window.show(); }
    void Later(std::function<void()> call) override { QTimer::singleShot(0, &window, std::move(call)); }
    ProgressView& Progress() override { return progress; }
};
