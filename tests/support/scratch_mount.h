// A small file system of a test's own: a tmpfs mounted on an empty folder, for a full disk, a
// disk without a free inode or a read-only folder that hold for root too. Where it can, the test
// process first gets a mount namespace of its own, so that nothing shows outside it and nothing
// stays behind even when the test crashes; otherwise the destructor unmounts. Mounting needs the
// right to mount (root on Linux); elsewhere mounted() is false and error() says why.
#pragma once

#include <QByteArray>
#include <QString>

class ScratchMount {
  public:
    // Mounts a tmpfs at `folder` (made when missing). options: tmpfs options such as "size=64k"
    // or "size=256k,nr_inodes=8".
    ScratchMount(const QString& folder, const QByteArray& options);
    // Unmounts it, with everything on it.
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount or the last change of it failed.
    QString error() const { return error_; }
    QString root() const { return folder_; }
    QString path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

    // Makes the whole mount read-only, for root too: no file in it can be made, replaced or
    // written.
    bool MakeReadOnly();
    // Fills the mount up with one file until the disk is full; true when it is. With
    // `leaveFree`, that many bytes (rounded up to whole 4 KiB pages) are free again afterwards.
    bool Fill(qint64 leaveFree = 0);

  private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};
