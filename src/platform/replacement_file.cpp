#include "platform/replacement_file.h"

#include "platform/text_writer.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> unnamedAllowed{true};

constexpr char NamePrefix[] = ".qvr-";
constexpr char NameSuffix[] = ".tmp";
constexpr int RandomLength = 6;

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/")
                                                    : path.left(slash);
}

bool SyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// "<prefix><pid>-XXXXXX<suffix>", as our writers make them; pid is the number in it.
bool IsLeftoverName(const char *name, const char *prefix, const char *suffix, pid_t &pid)
{
    const size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0)
        return false;
    const char *p = name + prefixLength;
    if (*p < '1' || *p > '9')
        return false;
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > INT_MAX)
            return false;
    }
    if (*p++ != '-')
        return false;
    for (int i = 0; i < RandomLength; ++i, ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
            return false;
    }
    if (std::strcmp(p, suffix) != 0)
        return false;
    pid = pid_t(number);
    return true;
}

}  // namespace

int OpenLeftoverOfGoneProcess(int folderFd, const char *name, const char *prefix, const char *suffix, int flags)
{
    pid_t pid = 0;
    if (!IsLeftoverName(name, prefix, suffix, pid) || ::kill(pid, 0) == 0 || errno != ESRCH)
        return -1;
    const int fd = ::openat(folderFd, name, flags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a lock we could take shows no one holds it: where locks cannot be taken (some network
    // file systems refuse them on a file open for reading) the name is left alone.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Removes what runs that are gone left in folder: names of our own making whose process no
// longer lives. The lock a living writer holds on its file keeps it also where the number
// names no process of ours (another machine on a shared folder, another process namespace).
void RemoveLeftovers(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        const int fd = OpenLeftoverOfGoneProcess(dirFd, e->d_name, NamePrefix, NameSuffix, O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t CurrentUmask()
{
    // Read rather than set and put back: another thread may be making a file meanwhile.
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask);
    }
    return 022;
}

QByteArray RandomPart()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part(RandomLength, '0');
    for (char &c : part)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return part;
}

QByteArray OwnNameStem(const QByteArray &folder)
{
    return folder + '/' + NamePrefix + QByteArray::number(qint64(::getpid())) + '-';
}

QByteArray DescriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Gives the unnamed file at fd a name of our own pattern in folder: a link cannot replace a
// file, so the rename over the target follows at once.
bool NameUnnamedFile(int fd, const QByteArray &folder, QByteArray &name, int &error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = OwnNameStem(folder) + RandomPart() + NameSuffix;
        if (::linkat(AT_FDCWD, DescriptorPath(fd).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        error = errno;
        if (error == EEXIST)
            continue;
        // Without the process file system, linking the descriptor itself may be allowed.
        if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        return false;
    }
    return false;
}

}  // namespace

// Not cleaned: a ".." behind a linked folder leads where the system takes it, not where the text
// suggests.
bool FollowLinks(QByteArray &path, int &error)
{
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hops == 40) {
            error = ELOOP;
            return false;
        }
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), to.data(), size_t(to.size()));
        if (n < 0 || n == to.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        to.truncate(n);
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
}

bool WriteAllTo(int fd, const char *data, qsizetype size, int &error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

namespace replacement_file_testing {
void AllowUnnamedFiles(bool allow)
{
    unnamedAllowed = allow;
}
}  // namespace replacement_file_testing

ReplacementFile::ReplacementFile(const QString &target) : target_(QFile::encodeName(target))
{
    const QByteArray given = target_;
    int error = 0;
    if (!FollowLinks(target_, error)) {
        error_ = SystemErrorText(error);
        return;
    }
    folder_ = FolderOf(target_);
    // A replaced file keeps its permissions; a new one gets the usual ones. They are given at the
    // end: until then the writers must be able to open the file again for writing, whatever they are.
    struct stat st {};
    mode_ = ::stat(target_.constData(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
    constexpr mode_t WhileWritten = S_IRUSR | S_IWUSR;

    RemoveLeftovers(folder_);
    if (unnamedAllowed) {
        fd_ = ::open(folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, WhileWritten);
        error = errno;
        if (fd_ >= 0 && ::access(DescriptorPath(fd_).constData(), F_OK) != 0) {
            ::close(fd_);  // it could not be linked into place without the process file system
            fd_ = -1;
            error = EOPNOTSUPP;
        }
    } else {
        error = EOPNOTSUPP;
    }
    // Old kernels take O_TMPFILE for a folder to open; some file systems have no unnamed files.
    if (fd_ < 0 && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
        name_ = OwnNameStem(folder_) + "XXXXXX" + NameSuffix;
        fd_ = ::mkostemps(name_.data(), int(sizeof NameSuffix - 1), O_CLOEXEC);
        error = errno;
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX | LOCK_NB);  // marks it as taken while this process lives
        else
            name_.clear();
    }
    if (fd_ < 0) {
        error_ = SystemErrorText(error);
        if (target_ != given) {
            // Through a link the user may not know where the file is written: say where.
            char *real = ::realpath(folder_.constData(), nullptr);
            const QString folder = QFile::decodeName(real ? QByteArray(real) : folder_);
            std::free(real);
            error_ = QStringLiteral("the folder \"%1\" that the link leads to cannot be written: %2").arg(folder, error_);
        }
        return;
    }
    ::fchmod(fd_, WhileWritten);  // the umask may have taken even these
}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

QByteArray ReplacementFile::OpenPath() const
{
    return name_.isEmpty() ? DescriptorPath(fd_) : name_;
}

void ReplacementFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!name_.isEmpty())
        ::unlink(name_.constData());
    name_.clear();
}

bool ReplacementFile::Commit(QString *reason, const std::function<QString()> &lastCheck)
{
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        Discard();
        return false;
    };
    if (fd_ < 0)
        return fail(error_.isEmpty() ? SystemErrorText(EBADF) : error_);
    int error = 0;
    if (::fchmod(fd_, mode_t(mode_)) != 0 || ::fsync(fd_) != 0)
        return fail(SystemErrorText(errno));
    if (lastCheck) {
        if (const QString refused = lastCheck(); !refused.isEmpty())
            return fail(refused);
    }
    if (name_.isEmpty() && !NameUnnamedFile(fd_, folder_, name_, error))
        return fail(SystemErrorText(error ? error : errno));
    ::close(fd_);
    fd_ = -1;
    if (::rename(name_.constData(), target_.constData()) != 0)
        return fail(SystemErrorText(errno));
    name_.clear();
    SyncFolder(folder_);  // the new name on disk too; the file itself is already safe
    return true;
}

bool CopyFileDurably(const QString &source, const QString &target, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(SystemErrorText(errno));
    ReplacementFile copy(target);
    struct stat st {};
    if (::fstat(in, &st) == 0)
        copy.SetMode(st.st_mode & 07777);  // a copy no more open to others than its source
    int error = 0;
    if (copy.IsOpen()) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            if (!WriteAllTo(copy.Descriptor(), buffer, n, error))
                break;
        }
    }
    ::close(in);
    if (!copy.IsOpen())
        return fail(copy.ErrorString());
    if (error != 0)
        return fail(SystemErrorText(error));
    return copy.Commit(reason);
}
