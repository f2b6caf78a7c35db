// A whole run as the Run button drives it, from two fuzzed match files: File A read, the People
// workbook read, File B (or a Folder B holding it) compared, triangulated, grouped, voted and
// summarised, the result workbook(s) with their People page, the DNA Painter file and the People
// workbook written into a private folder, emptied before every input. Every workbook written
// must then read back.
// Input: byte 0 holds the choices (bits 0-1: File B, Folder B, Folder B combined, File A alone;
// bit 2 DNA Painter; bit 3 female; bits 4-5 Min Triang 3/5/7/10 cM; bits 6-7 Min Single
// 10/12/15/20 cM); then File A's name up to LF, File B's name up to LF, File A's bytes, the marker
// FileBMarker and File B's bytes. Names keep only plain characters. Seeds: fuzz/make_run_seeds.

#include "fuzz_support.h"

#include "platform/host.h"
#include "platform/workbook_reader.h"
#include "run/run_state.h"
#include "run/window_model.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view FileBMarker = "\x01"
                                         "File B\x01";

// Answers dialogs from its queues, says Yes/OK to every message box.
class FuzzHost : public Host {
public:
    QString FileAnswer, FolderAnswer;

    MsgResult MessageBox(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgResult::Yes : MsgResult::OK;
    }
    void ProcessMessages() override {}
    void SetBusyCursor(bool) override {}
    bool ShellOpen(const QString &) override { return false; }
    QString ClipboardText() override { return QString(); }
    QString OpenFileDialog(const FileDialogRequest &) override { return std::exchange(FileAnswer, QString()); }
    QString SaveFileDialog(const FileDialogRequest &) override { return QString(); }
    QString FolderDialog(const QString &, const QString &) override { return std::exchange(FolderAnswer, QString()); }
};

// Letters, digits, space, '_', '-' and '.', at most 80; anything else becomes '_'.
QString PlainName(std::string_view raw, const char *fallback)
{
    QString name;
    for (char c : raw.substr(0, 80)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '_' || c == '-' || c == '.';
        name += plain ? QChar::fromLatin1(c) : u'_';
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QString::fromLatin1(fallback);
    return name;
}

std::string_view TakeLine(std::string_view &rest)
{
    const size_t cut = rest.find('\n');
    const std::string_view line = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    return line;
}

// A workbook the run wrote that its own reader cannot read back is a finding.
void CheckReadsBack(const QString &path, const QString &sheet)
{
    WorkbookReader book;
    const bool ok = book.Open(path) && (sheet.isEmpty() ? book.SelectSheet(1) : book.SelectSheet(sheet));
    if (!ok || book.LastRow() < 1) {
        std::fprintf(stderr, "written workbook does not read back: %s: %s\n", qPrintable(path),
                     qPrintable(book.ErrorString()));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choices = data[0];
    std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const QString nameA = PlainName(TakeLine(rest), "a.csv");
    const QString nameB = PlainName(TakeLine(rest), "b.csv");
    const size_t cut = rest.find(FileBMarker);
    const std::string_view bytesA = rest.substr(0, cut);
    const std::string_view bytesB = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + FileBMarker.size());

    const QString root = FuzzFolder() + QStringLiteral("/run");
    const QString folderA = root + QStringLiteral("/A");
    const QString folderB = folderA + QStringLiteral("/B");
    EmptyFuzzFolder(root);
    EmptyFuzzFolder(folderB);
    EmptyFuzzFolder(root + QStringLiteral("/settings"));
    const QString fileA = WriteFuzzFile(folderA + u'/' + nameA, bytesA);
    const QString fileB = WriteFuzzFile(folderB + u'/' + nameB, bytesB);

    // Fresh per input: the settings, histories and run state of one input never reach the next.
    FuzzHost host;
    auto model = std::make_unique<WindowModel>(host, root + QStringLiteral("/settings"));
    MainFormControls &f = model->Form();
    host.FileAnswer = fileA;
    model->FileAButtonClick();
    switch (choices & 3) {
    case 0:  // File B
        model->SetChecked(f.FileBCheckBox, true);
        host.FileAnswer = fileB;
        model->FileBButtonClick();
        break;
    case 1:  // Folder B, a workbook per Person B
    case 2:  // Folder B, all results combined
        model->SetChecked(f.InclSubBCheckBox, false);
        host.FolderAnswer = folderB;
        model->FolderBButtonClick();
        model->SetChecked(f.CombineAllResultsCheckBox, (choices & 3) == 2);
        break;
    default:  // File A alone
        model->SetChecked(f.FileBCheckBox, false);
        model->SetChecked(f.FolderBCheckBox, false);
        break;
    }
    model->SetChecked(f.DNAPainterCheckBox, choices & 4);
    SelectComboItem(f.MaleFemaleComboBox, (choices >> 3) & 1);
    model->MaleFemaleComboBoxChange();
    // Min Triang never above Min Single, so that every choice runs.
    static const int triang[] = {3, 5, 7, 10}, single[] = {10, 12, 15, 20};
    ChooseThreshold(*model, f.MinTriangComboBox, triang[(choices >> 4) & 3], &WindowModel::MinTriangComboBoxChange);
    ChooseThreshold(*model, f.MinSingleComboBox, single[(choices >> 6) & 3], &WindowModel::MinSingleComboBoxChange);

    static const bool show = std::getenv("QVR_FUZZ_SHOW") != nullptr;  // to check a seed by hand
    model->UpdateRunState();
    if (!f.RunButton.Enabled) {
        if (show)
            std::fprintf(stderr, "no run: %s (%s)\n", qPrintable(f.PressRunLabel.Caption), qPrintable(f.FileALabel.Caption));
        return 0;
    }
    model->RunButtonClick();

    if (show) {
        for (const QString &line : std::as_const(f.Memo1.Lines))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    const QString people = model->State().Shared.PeopleFileName;
    const QStringList written = QDir(folderA).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    for (const QString &name : written) {
        const QString path = folderA + u'/' + name;
        CheckReadsBack(path, path == people ? QStringLiteral("People") : QString());
    }
    return 0;
}
