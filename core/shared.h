// The flags and procedures shared by the whole program. Flags are 16-bit integers holding -1 for
// true and 0 for false.
#pragma once

#include <QtGlobal>

// The list changed since the last save: -1 from drop processing, 0 from a successful save.
inline qint16 ListModified = 0;
// End the program after the next successful save: 0 at start-up, -1 when the save question loads.
inline qint16 ExitAfterSave = 0;
// Stop reading the current playlist: 0 at the start of every drop, -1 from Abort.
inline qint16 ImportCancelled = 0;

constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;

// The most entries the list holds.
constexpr int kMaxListEntries = 32767;
