// Memory over many runs in one window: the example data run again and again through the window
// model, and the heap in use after run 10 and after the last run. What a run leaves behind for
// good shows as growth between the two. Not part of bench/run: 200 runs take a while.
//
// usage: bench_many_runs [RUNS] [--per-file]   (default 200 runs, combined, with DNA Painter files)
// It runs itself again without the threads' malloc caches unless GLIBC_TUNABLES is set already.

#include "platform/host.h"
#include "run/window_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

// The file and folder dialogs answer with the example's File A and Folder B.
class ChoosingHost : public NullHost {
public:
    QString File, Folder;
    QString OpenFileDialog(const FileDialogRequest &) override { return File; }
    QString FolderDialog(const QString &, const QString &) override { return Folder; }
};

bool CopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// Bytes the heap hands out now: small blocks and those mapped on their own.
qint64 HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

}  // namespace

int main(int argc, char **argv)
{
    // Blocks that a thread's cache keeps once freed count as in use, and those caches fill over
    // the first few dozen runs: without them the heap in use is what the program holds.
    if (!qEnvironmentVariableIsSet("GLIBC_TUNABLES")) {
        ::setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
        ::execv("/proc/self/exe", argv);
    }
    QCoreApplication app(argc, argv);
    int runs = 200;
    bool perFile = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--per-file") == 0)
            perFile = true;
        else
            runs = std::max(11, std::atoi(argv[i]));
    }
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    if (!dir.isValid() || !CopyFolder(QStringLiteral(QVR_EXAMPLES), data)) {
        std::fprintf(stderr, "cannot copy the example data into %s\n", qPrintable(dir.path()));
        return 1;
    }
    ChoosingHost host;
    host.File = data + QStringLiteral("/4149877_Chromosome_Browser_Results_20230211.csv");
    host.Folder = data + QStringLiteral("/B");
    WindowModel model(host, dir.filePath(QStringLiteral("settings")));
    model.FileAButtonClick();
    model.FolderBButtonClick();
    model.SetChecked(model.Form().CombineAllResultsCheckBox, !perFile);
    model.SetChecked(model.Form().DNAPainterCheckBox, true);

    qint64 atTen = 0;
    for (int run = 1; run <= runs; ++run) {
        if (model.RunButtonClick() != RunOutcome::Completed) {
            std::fprintf(stderr, "run %d did not complete: %s\n", run, qPrintable(model.Form().Memo1.Lines.join(u'\n')));
            return 1;
        }
        if (run == 10)
            atTen = HeapInUse();
    }
    const qint64 atEnd = HeapInUse();
    std::printf("%s runs of the example data in one window model\n", perFile ? "Per-file" : "Combined");
    std::printf("heap in use after run 10:  %lld bytes\n", static_cast<long long>(atTen));
    std::printf("heap in use after run %d: %lld bytes\n", runs, static_cast<long long>(atEnd));
    std::printf("growth per run after run 10: %.0f bytes\n", double(atEnd - atTen) / (runs - 10));
    return 0;
}
