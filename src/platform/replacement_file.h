#pragma once
// A new file that replaces a target only once it is whole, for every writer of the program.
//
// The file is made in the folder of the file the target names: a symbolic link (or a chain of
// them) is followed, the file it leads to is replaced and the link stays. Where the file system
// allows, the new file has no name until it is put in place, so a crash leaves nothing behind.
// Elsewhere it is named ".qvr-<process id>-XXXXXX.tmp" and locked while its process lives; making
// one removes the names of that pattern in the folder whose process is gone.

#include <QByteArray>
#include <QString>

#include <functional>

class ReplacementFile {
public:
    // Starts the new file for target. Check IsOpen() / ErrorString() after.
    explicit ReplacementFile(const QString &target);
    // Discards the file unless Commit() put it in place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Open for reading and writing; owned by this object.
    int Descriptor() const { return fd_; }
    // A path that opens this same file again, also while it has no name of its own.
    QByteArray OpenPath() const;
    // The permissions the file gets when it is put in place: by default those of the file it
    // replaces, or the usual ones for a new file.
    void SetMode(unsigned mode) { mode_ = mode; }
    // The system's reason why the file could not be made; empty when it was.
    QString ErrorString() const { return error_; }

    // Syncs the file to disk, renames it over the target (the file a link leads to) and syncs
    // the folder, so that after a crash the target is either the old file or the whole new one.
    // False with the system's text in reason (when not null); the target is then as it was.
    // lastCheck, when given, runs just before the target is replaced; a text it returns refuses the
    // replacement and becomes the reason.
    bool Commit(QString *reason, const std::function<QString()> &lastCheck = {});
    // Drops the file; the target stays as it was.
    void Discard();

private:
    QByteArray target_;  // links followed
    QByteArray folder_;
    QByteArray name_;  // empty while the file has no name
    int fd_ = -1;
    unsigned mode_ = 0;
    QString error_;
};

// Makes path the file it names once its symbolic links are followed (a chain of them, each
// relative to the folder of its link); a path that is no link, or names nothing yet, stays as it
// is. False with the error number when the links cannot be followed.
bool FollowLinks(QByteArray &path, int &error);

// A leftover of a process that is gone, named "<prefix><pid>-XXXXXX<suffix>" as our writers name
// them, whose lock is free (a living holder elsewhere, on a shared folder or in another process
// namespace, keeps it): opened with flags and locked, for the caller to remove; otherwise -1.
int OpenLeftoverOfGoneProcess(int folderFd, const char *name, const char *prefix, const char *suffix, int flags);

// Writes all of data to fd, going on after short writes; false with the error number.
bool WriteAllTo(int fd, const char *data, qsizetype size, int &error);

// Copies source to target durably (as a replacement of it), for a copy that must be whole or
// absent. False with the system's text in reason.
bool CopyFileDurably(const QString &source, const QString &target, QString *reason);

namespace replacement_file_testing {
// False makes every new file a named one, as on file systems without unnamed files.
void AllowUnnamedFiles(bool allow);
}  // namespace replacement_file_testing
