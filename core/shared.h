// The state shared by the whole program, in one object that the main window owns and hands to
// the core (MainHost::Shared()): the flags, file channel 1, the settings store, the event pump
// and the drops waiting for the running one. Flags are 16-bit integers holding -1 for true and 0
// for false.
#pragma once

#include "platform/dropped_files.h"
#include "platform/events.h"
#include "platform/file_channel.h"
#include "platform/settings_backend.h"

#include <QtGlobal>
#include <deque>

class SharedState {
  public:
    SharedState() = default;
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // The list changed since the last save: -1 from drop processing, 0 from a successful save.
    qint16 ListModified = 0;
    // End the program after the next successful save: 0 at start-up, -1 when the save question loads.
    qint16 ExitAfterSave = 0;
    // Stop reading the current playlist: 0 at the start of every drop, -1 from Abort.
    qint16 ImportCancelled = 0;

    // File channel 1: the one file number through which playlists are read and saved.
    platform::FileChannel channel1;
    platform::SettingsBackend settings;
    platform::EventPump pump;

    // A drop is being processed; drops that reach the list meanwhile wait here, in their order.
    bool dropRunning = false;
    std::deque<platform::DroppedFiles> waitingDrops;

    // Ends the program at once, every pending setting on disk first.
    void EndProgram();
};

constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;

// The most entries the list holds.
constexpr int kMaxListEntries = 32767;
