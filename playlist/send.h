// Sending: the list written to the fixed playlist file "Lystrel.m3u" in the current directory,
// which the main window then opens with the associated application.
#pragma once

#include <QString>
#include <optional>

class ListBox;
class QWidget;

// The send file's absolute path: "Lystrel.m3u" in the current directory; empty when the current
// directory no longer exists.
QString SendFilePath();

// Writes every entry of the list to the send file, its whole content replaced, each line ended by
// CR LF. A symbolic link of that name is replaced by a regular file; the file it pointed to is not
// touched. Gives the absolute path of the file written; when it cannot be written, the file that was
// there stays as it was, the reason is shown in a message box owned by `owner`, and nothing is
// given.
std::optional<QString> WriteSendFile(const ListBox& list, QWidget* owner);
