// Writing a large result-like sheet: our WorkbookWriter against libxlsxwriter writing the same
// cells directly, in the same run. Each variant runs in its own child process so that its peak
// memory (ru_maxrss) is its own.
//
//   bench_workbook            20,000 rows x 250 columns
//   bench_workbook ROWS COLS  another size (100000 270 is the largest result sheet)
//   bench_workbook ROWS COLS lxw-cm|lxw|ours   one variant alone, for a profiler

#include "bench_timing.h"
#include "platform/workbook_writer.h"

#include <QDir>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

int Rows = 20000;
int Cols = 250;
const char *const Texts[] = {"b", "x", "F", "M", "f", "m", "FM", "fm", "MF", "mf", "FF", "ff", "MM", "mm", "U", "u"};
const RgbColor Fills[] = {0xF4F4F4, 0xD4D4D4, 0xFFF4EA, 0xFFD5AA, 0xEAFFFD, 0xAAFFF4, 0xF8EAFF, 0xDFAAFF,
                          0xEAF4FF, 0xAAD5FF, 0xEAFFEF, 0xAAFFBF, 0xFFEAEA, 0xFFAAAA, 0xFFFFEA, 0xFFFFAA};

// Which text a cell holds and which fill it gets (-1 none): fixed, cheap, spread out.
int textOf(int row, int col) { return (row * 7 + col * 13) % 16; }
int fillOf(int row, int col) { return (row + col) % 10 == 0 ? (row * 3 + col) % 16 : -1; }

QString outPath(const char *name)
{
    return QDir::temp().filePath(QStringLiteral("bench_workbook_%1_%2.xlsx").arg(getpid()).arg(name));
}

int runLibxlsxwriter(bool constantMemory)
{
    const QByteArray path = outPath(constantMemory ? "lxw_cm" : "lxw").toUtf8();
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Chr 1-23");
    lxw_format *fills[16];
    for (int i = 0; i < 16; ++i) {
        fills[i] = workbook_add_format(wb);
        format_set_pattern(fills[i], LXW_PATTERN_SOLID);
        format_set_fg_color(fills[i], Fills[i]);
    }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const int f = fillOf(r, c);
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), Texts[textOf(r, c)], f < 0 ? nullptr : fills[f]);
        }
    const lxw_error e = workbook_close(wb);
    if (!getenv("BENCH_KEEP")) QFile::remove(QString::fromUtf8(path));
    return e == LXW_NO_ERROR ? 0 : 1;
}

int fillOurs(WorkbookWriter &book)
{
    book.RenameSheet(QStringLiteral("Chr 1-23"));
    const CellFormat base = book.ShownFormat(1, 1);
    QString texts[16];
    for (int i = 0; i < 16; ++i)
        texts[i] = QString::fromLatin1(Texts[i]);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const int f = fillOf(r, c);
            // As the result writer does: a fill format is made (and shared) where a cell needs one.
            const int format = f < 0 ? WorkbookWriter::NoOwnFormat : book.AddFormat(base.WithSolidFill(Fills[f]));
            book.WriteText(r + 1, c + 1, texts[textOf(r, c)], format);
        }
    return 0;
}

int runOursModelOnly()
{
    WorkbookWriter book;
    return fillOurs(book);
}

int runOurs()
{
    const QString path = outPath("ours");
    WorkbookWriter book;
    fillOurs(book);
    const bool ok = book.Save(path);
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(book.ErrorString()));
    if (!getenv("BENCH_KEEP")) QFile::remove(path);
    return ok ? 0 : 1;
}

int runNothing()
{
    return 0;
}

struct Measure {
    double seconds = 1e30;
    long peakKb = 0;
    bool ok = true;
};

// One run in a fresh child process: its time and its own peak memory.
void runOnce(int (*work)(), Measure &m)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::min(m.seconds, Seconds(start));
    m.peakKb = std::max(m.peakKb, usage.ru_maxrss);
    m.ok = m.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3) {
        Rows = std::atoi(argv[1]);
        Cols = std::atoi(argv[2]);
    }
    if (argc == 4) {  // one variant in this process, for a profiler
        const std::string v = argv[3];
        return v == "lxw-cm" ? runLibxlsxwriter(true) : v == "lxw" ? runLibxlsxwriter(false)
                                                                   : runOurs();
    }
    std::printf("Sheet of %d rows x %d columns of one- or two-letter texts, 1 cell in 10 filled "
                "(16 shared fills)\n",
                Rows, Cols);
    // Best of three (one for huge sheets), the variants taking turns so that a busy machine weighs on all alike.
    Measure idle, lxwCm, lxw, ours, model;
    const int rounds = double(Rows) * Cols > 1e7 ? 1 : 3;
    for (int round = 0; round < rounds; ++round) {
        runOnce([] { return runNothing(); }, idle);
        runOnce([] { return runLibxlsxwriter(true); }, lxwCm);
        runOnce([] { return runOurs(); }, ours);
        runOnce([] { return runLibxlsxwriter(false); }, lxw);
        runOnce([] { return runOursModelOnly(); }, model);
    }
    auto line = [&](const char *name, const Measure &m) {
        std::printf("  %-40s %7.3f s  peak %7.1f MB%s\n", name, m.seconds, m.peakKb / 1024.0, m.ok ? "" : "  FAILED");
    };
    line("empty child process", idle);
    line("libxlsxwriter direct, constant memory", lxwCm);
    line("libxlsxwriter direct, normal mode", lxw);
    line("WorkbookWriter (model + save)", ours);
    line("  of which filling the model", model);
    std::printf("Ratio WorkbookWriter / libxlsxwriter constant memory: time %.2fx (goal <= 1.5x), "
                "memory %.2fx\n",
                ours.seconds / lxwCm.seconds, double(ours.peakKb) / lxwCm.peakKb);
    std::printf("Ratio WorkbookWriter / libxlsxwriter normal mode:     time %.2fx, memory %.2fx\n",
                ours.seconds / lxw.seconds, double(ours.peakKb) / lxw.peakKb);
    std::printf("WorkbookWriter peak memory %.1f MB (goal < 1024 MB)\n", ours.peakKb / 1024.0);
    return (idle.ok && lxwCm.ok && lxw.ok && ours.ok) ? 0 : 1;
}
