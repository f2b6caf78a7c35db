// qvr-batch: a whole run without a display. Sets the window's choices from its arguments as a user
// would set the controls, presses Run, and prints the window's log. Test and benchmark tooling.

#include "import/folder_scan.h"
#include "platform/replacement_file.h"
#include "run/window_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Usage[] =
    "usage: qvr-batch --file-a FILE [--file-b FILE | --folder-b DIR [--include-subfolders] [--combine]]\n"
    "                 [--min-triang N] [--min-single N] [--sex male|female] [--dna-painter] [--settings DIR]\n"
    "                 [--jobs N]   (comparisons built side by side; default one per core)\n"
    "       qvr-batch --help\n";

void Print(FILE *to, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Answers like a user who says Yes/OK to everything; shows the window's log as it grows.
class ConsoleHost : public Host {
public:
    QStringList FileAnswers;
    QStringList FolderAnswers;
    const QStringList *Memo = nullptr;
    qsizetype Printed = 0;

    void FlushLog()
    {
        if (!Memo)
            return;
        if (Printed > Memo->size())
            Printed = 0;  // the run cleared the log
        for (; Printed < Memo->size(); ++Printed)
            Print(stdout, Memo->at(Printed));
    }
    MsgResult MessageBox(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon) override
    {
        FlushLog();
        Print(stderr, QStringLiteral("[%1] %2").arg(caption, text));
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes : MsgResult::OK;
    }
    void ProcessMessages() override
    {
        FlushLog();
        QCoreApplication::processEvents();
    }
    void SetBusyCursor(bool) override {}
    bool ShellOpen(const QString &) override { return false; }
    QString ClipboardText() override { return QString(); }
    QString OpenFileDialog(const FileDialogRequest &) override { return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst(); }
    QString SaveFileDialog(const FileDialogRequest &) override { return QString(); }
    QString FolderDialog(const QString &, const QString &) override
    {
        return FolderAnswers.isEmpty() ? QString() : FolderAnswers.takeFirst();
    }
};

struct Options {
    QString fileA, fileB, folderB, settings;
    bool subfolders = false, combine = false, dnaPainter = false;
    std::optional<int> minTriang, minSingle;
    std::optional<int> sex;  // 0 male, 1 female
    int jobs = 0;            // 0: one per core
};

[[noreturn]] void Refuse(const QString &reason)
{
    Print(stderr, QStringLiteral("qvr-batch: ") + reason);
    std::fputs(Usage, stderr);
    std::exit(2);
}

Options ParseArguments(const QStringList &args)
{
    Options o;
    auto value = [&](qsizetype &i) -> QString {
        if (i + 1 >= args.size())
            Refuse(args[i] + QStringLiteral(" needs a value"));
        return args[++i];
    };
    auto number = [&](qsizetype &i) -> int {
        const QString name = args[i];
        bool ok = false;
        const int n = value(i).toInt(&ok);
        if (!ok || n < 0)
            Refuse(name + QStringLiteral(" takes a whole number of cM"));
        return n;
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            std::exit(0);
        }
        if (a == QLatin1String("--file-a"))
            o.fileA = value(i);
        else if (a == QLatin1String("--file-b"))
            o.fileB = value(i);
        else if (a == QLatin1String("--folder-b"))
            o.folderB = value(i);
        else if (a == QLatin1String("--include-subfolders"))
            o.subfolders = true;
        else if (a == QLatin1String("--combine"))
            o.combine = true;
        else if (a == QLatin1String("--dna-painter"))
            o.dnaPainter = true;
        else if (a == QLatin1String("--settings"))
            o.settings = value(i);
        else if (a == QLatin1String("--min-triang"))
            o.minTriang = number(i);
        else if (a == QLatin1String("--min-single"))
            o.minSingle = number(i);
        else if (a == QLatin1String("--jobs")) {
            bool ok = false;
            o.jobs = value(i).toInt(&ok);
            if (!ok || o.jobs < 1)
                Refuse(QStringLiteral("--jobs takes a whole number of at least 1"));
        } else if (a == QLatin1String("--sex")) {
            const QString s = value(i);
            if (s == QLatin1String("male"))
                o.sex = 0;
            else if (s == QLatin1String("female"))
                o.sex = 1;
            else
                Refuse(QStringLiteral("--sex takes male or female"));
        } else
            Refuse(QStringLiteral("unknown argument ") + a);
    }
    if (o.fileA.isEmpty())
        Refuse(QStringLiteral("--file-a is required"));
    if (!o.fileB.isEmpty() && !o.folderB.isEmpty())
        Refuse(QStringLiteral("give --file-b or --folder-b, not both"));
    if ((o.subfolders || o.combine) && o.folderB.isEmpty())
        Refuse(QStringLiteral("--include-subfolders and --combine go with --folder-b"));
    return o;
}

QString Absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The settings of a run given no --settings folder: a folder of its own in the temporary folder,
// named with the process id and locked while the run lives. A run killed before it could remove
// its folder leaves one behind; the next run removes it.
class RunSettingsFolder {
public:
    RunSettingsFolder()
    {
        RemoveFoldersOfEndedRuns();
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qvr-batch-") +
                                               QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        if (!dir_->isValid())
            return;
        lock_ = ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ >= 0)
            ::flock(lock_, LOCK_EX);
    }
    ~RunSettingsFolder()
    {
        dir_.reset();
        if (lock_ >= 0)
            ::close(lock_);
    }
    RunSettingsFolder(const RunSettingsFolder &) = delete;
    RunSettingsFolder &operator=(const RunSettingsFolder &) = delete;

    bool IsValid() const { return dir_->isValid(); }
    QString Path() const { return dir_->path(); }
    QString ErrorString() const { return dir_->errorString(); }

private:
    // Only folders of our own making whose run has ended: named so, ours, its process gone and
    // its lock free (a process of that number in another process namespace still holds it). Only
    // the settings files are removed: a folder holding anything else stays.
    static void RemoveFoldersOfEndedRuns()
    {
        const QByteArray temp = QFile::encodeName(QDir::tempPath());
        DIR *dir = ::opendir(temp.constData());
        if (!dir)
            return;
        while (const dirent *e = ::readdir(dir)) {
            const int fd = OpenLeftoverOfGoneProcess(::dirfd(dir), e->d_name, "qvr-batch-", "", O_DIRECTORY);
            if (fd < 0)
                continue;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid()) {
                QDir folder(QFile::decodeName(temp + '/' + e->d_name));
                for (const QString &file : folder.entryList({QStringLiteral("Quorvane.ini*")}, QDir::Files | QDir::Hidden | QDir::System))
                    folder.remove(file);
                folder.rmdir(folder.absolutePath());
            }
            ::close(fd);
        }
        ::closedir(dir);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    int lock_ = -1;
};

// A problem text without the leading "***" (or "**") that marks it in the window.
QString WithoutMark(QString text)
{
    static const QRegularExpression mark(QStringLiteral("^[* ]+"));
    return text.remove(mark);
}

// Why the files of Folder B cannot be used, as the scan judges them: each file named as File A's
// vendor names its files and what made the scan pass it over; or that no file is so named.
QStringList FolderBFileReasons(const QString &typeA, const QString &folder, bool subfolders)
{
    const QStringList files = ListFolderBFiles(typeA, folder, subfolders);
    if (files.isEmpty()) {
        return {QStringLiteral("no file in it is named as ") + typeA + QStringLiteral(" match files are") +
                (subfolders ? QString() : QStringLiteral(" (--include-subfolders also looks in its subfolders)"))};
    }
    const int shown = 20;
    QStringList reasons;
    int unusable = 0;
    for (const QString &file : files) {
        const QString why = WhyNotAPersonBFile(file);
        if (why.isEmpty())
            continue;
        if (++unusable <= shown)
            reasons << QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
    }
    if (unusable > shown)
        reasons << QStringLiteral("and %1 more").arg(unusable - shown);
    return reasons;
}

// The status line's refusal, then each choice whose label shows the problem, with its reason.
void PrintRefusal(const MainFormControls &f, const QString &typeA, const Options &o)
{
    Print(stderr, QStringLiteral("qvr-batch: the run cannot start: ") + f.PressRunLabel.Caption.trimmed());
    auto reason = [](const QString &what, const QString &path, const QString &text) {
        Print(stderr, QStringLiteral("  ") + what + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(": ") + text);
    };
    if (f.FileALabel.ShowsProblem)
        reason(QStringLiteral("File A"), Absolute(o.fileA), WithoutMark(f.FileALabel.Caption));
    if (f.FileBCheckBox.Checked && f.FileBLabel.ShowsProblem)
        reason(QStringLiteral("File B"), Absolute(o.fileB), WithoutMark(f.FileBLabel.Caption));
    if (f.FolderBCheckBox.Checked && (f.FolderBLabel.ShowsProblem || f.FolderBLabel.FontColor == ColorRed)) {
        reason(QStringLiteral("Folder B"), Absolute(o.folderB), WithoutMark(f.FolderBLabel.Caption));
        // Without File A's vendor no file is looked for; a folder that is missing has none.
        if (!typeA.isEmpty() && !f.FolderBLabel.ShowsProblem) {
            for (const QString &line : FolderBFileReasons(typeA, Absolute(o.folderB), o.subfolders))
                Print(stderr, QStringLiteral("    ") + line);
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = ParseArguments(app.arguments());

    std::optional<RunSettingsFolder> runSettings;
    if (o.settings.isEmpty()) {
        runSettings.emplace();
        if (!runSettings->IsValid()) {
            Print(stderr, QStringLiteral("qvr-batch: cannot make a settings folder in ") +
                              QDir::toNativeSeparators(QDir::tempPath()) + QStringLiteral(": ") + runSettings->ErrorString());
            return 2;
        }
    }
    const QString settings = runSettings ? runSettings->Path() : o.settings;
    ConsoleHost host;
    WindowModel model(host, settings);
    model.Jobs = o.jobs;
    MainFormControls &f = model.Form();
    host.Memo = &f.Memo1.Lines;

    host.FileAnswers = {Absolute(o.fileA)};
    model.FileAButtonClick();
    if (!o.fileB.isEmpty()) {
        model.SetChecked(f.FileBCheckBox, true);
        host.FileAnswers = {Absolute(o.fileB)};
        model.FileBButtonClick();
    } else if (!o.folderB.isEmpty()) {
        model.SetChecked(f.InclSubBCheckBox, o.subfolders);
        host.FolderAnswers = {Absolute(o.folderB)};
        model.FolderBButtonClick();
        model.SetChecked(f.CombineAllResultsCheckBox, o.combine);
    } else {
        model.SetChecked(f.FileBCheckBox, false);
        model.SetChecked(f.FolderBCheckBox, false);
    }
    if (o.minTriang)
        ChooseThreshold(model, f.MinTriangComboBox, *o.minTriang, &WindowModel::MinTriangComboBoxChange);
    if (o.minSingle)
        ChooseThreshold(model, f.MinSingleComboBox, *o.minSingle, &WindowModel::MinSingleComboBoxChange);
    if (o.sex) {
        SelectComboItem(f.MaleFemaleComboBox, *o.sex);
        model.MaleFemaleComboBoxChange();
    }
    model.SetChecked(f.DNAPainterCheckBox, o.dnaPainter);

    model.UpdateRunState();
    if (!f.RunButton.Enabled) {
        PrintRefusal(f, model.State().Shared.TypeA, o);
        return 2;
    }
    const RunOutcome outcome = model.RunButtonClick();
    host.FlushLog();
    switch (outcome) {
    case RunOutcome::Completed:
        return 0;
    case RunOutcome::Refused:
        return 2;
    case RunOutcome::Cancelled:
    case RunOutcome::Failed:
        break;
    }
    return 1;
}
