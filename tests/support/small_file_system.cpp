/*
 * Mounts a tmpfs capped at the given number of bytes over a folder for the object's lifetime and
 * detaches it on destruction; Fill then uses up that space so later writes fail.
 */
#include "support/small_file_system.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 bytes) : folder_(QFile::encodeName(folder))
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        ::umount2(folder_.constData(), MNT_DETACH);
}

void SmallFileSystem::Fill()
{
    const QByteArray path = folder_ + "/filler";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Whole 4096-byte blocks stop once less than a block is free; single bytes then take the
    // remainder until write fails.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}
