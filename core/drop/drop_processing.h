// Drop processing, the OLEDragDrop of List1, and the two shared procedures it uses:
// IsListedExtension and RestoreAfterDrop.
#pragma once

#include "platform/dropped_files.h"
#include "platform/events.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class MainHost;

// The most paths one drop may hold (the path count is a 16-bit number).
constexpr int kMaxDropPaths = 32767;

// Processes the local files of a drop on List1, in their order: the busy state, the selection
// cleared, each path's playlist ("m3u" or "m3u8") read and the path appended when its extension
// is listed, and RestoreAfterDrop exactly once at the end, whichever way the drop ends. Any
// failure shows one message and ends the drop. A path that would be read or appended but whose
// name a playlist line cannot hold (CR, LF, NUL, bytes that are not UTF-8) is neither; after
// RestoreAfterDrop one message names such paths. A drop that arrives while another runs is
// processed after it.
void OLEDragDrop(MainHost& host, const platform::DroppedFiles& paths);

// Ends the busy state: the timer on, the controls enabled, the main window shown, the progress
// window unloaded, file channel 1 closed.
void RestoreAfterDrop(MainHost& host);

// The extension of a path, lower case: the characters after its last "." (folders included),
// taken from the end of the path with its outer spaces removed; the whole path when it has no ".".
// Most extensions are lower case already: the result is then a view of `path`; any other is
// converted into `lowered`, and the result is a view of that. A drop works out the extension of
// every dropped path: one string made for each took 0.8-1.2 ms of a drop of 32767 files (benchmark,
// drop_files, offscreen).
QStringView PathExtension(const QString& path, QString& lowered);

// -1 when `word` equals a word of `list` that `separator` follows, else 0. Compared exactly and
// case-sensitively; a last word with no separator behind it is never found. Pumps events once
// for every character examined.
qint16 IsListedExtension(platform::EventPump& pump, const QString& list, QStringView word,
                         const QString& separator);
