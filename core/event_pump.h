// The pump at the fixed points of the long loops of a drop (the deselection, IsListedExtension,
// the importer's passes and folder search).
#pragma once

#include <QtGlobal>

// Handles the events waiting at this point of a loop. Posted events (queued calls, posted input,
// repaint requests) are handled at every call, each to its end. The window system and the timers
// are polled at most once per kFullPumpIntervalNs: one poll costs about a microsecond and these
// loops pump up to half a million times per drop, so the poll alone would outweigh the work; a
// click on 中止 is then handled within a millisecond instead of within a microsecond.
void PumpEvents();

constexpr qint64 kFullPumpIntervalNs = 1000000;
