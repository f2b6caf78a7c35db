#pragma once
// A small file system mounted over a folder for the length of a test, to meet a full disk as a
// user does. Mounting needs the right to mount (a test skips when it has none).

#include <QByteArray>
#include <QString>

class SmallFileSystem {
public:
    // Creates folder when needed and mounts a file system of `bytes` over it.
    SmallFileSystem(const QString &folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool Mounted() const { return mounted_; }
    // Fills the rest of it with a file, so that the next write finds no space.
    void Fill();

private:
    QByteArray folder_;
    bool mounted_ = false;
};
