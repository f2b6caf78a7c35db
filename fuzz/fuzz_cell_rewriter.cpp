// The in-place rewrite of one cell of a People workbook (Person A's sex in A1), three times in a
// row, each followed by a reading with the workbook reader: a rewrite that succeeds must leave the
// cell holding exactly the text written and every other value of the sheet as it was; one that
// fails must leave the file byte for byte as it was.
// Input: bit 0 of byte 0 clear: the rest is the .xlsx file as it is; set: the rest is the parts of
// a package (see WriteFuzzPackage). Bit 1 rewrites cell C5 instead of A1.

#include "fuzz_support.h"

#include "platform/cell_rewriter.h"
#include "platform/workbook_reader.h"
#include "run/people_sex_cell.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The values of the sheet "People" up to this row and column; beyond them a comparison costs more
// than it finds.
constexpr int SnapshotRows = 300;
constexpr int SnapshotColumns = 40;

struct Snapshot {
    int LastRow = 0;
    std::vector<CellValue> Cells;  // row-major, SnapshotColumns per row
};

std::optional<Snapshot> ReadSheet(const QString &path)
{
    WorkbookReader book;
    if (!book.Open(path) || !book.SelectSheet(PeopleSheetName))
        return std::nullopt;
    Snapshot s;
    s.LastRow = book.LastRow();
    const int rows = std::min(s.LastRow, SnapshotRows);
    s.Cells.reserve(size_t(rows) * SnapshotColumns);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= SnapshotColumns; ++c)
            s.Cells.push_back(book.Cell(r, c));
    return s;
}

bool Same(const CellValue &a, const CellValue &b)
{
    return a.Kind == b.Kind && a.Text == b.Text &&
           (a.Number == b.Number || (std::isnan(a.Number) && std::isnan(b.Number)));
}

CellValue At(const Snapshot &s, int row, int col)
{
    const size_t i = size_t(row - 1) * SnapshotColumns + size_t(col - 1);
    return i < s.Cells.size() ? s.Cells[i] : CellValue();
}

[[noreturn]] void Finding(const char *what, int row, int col, const QString &detail)
{
    std::fprintf(stderr, "cell rewriter: %s at row %d, column %d: %s\n", what, row, col, qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const QString name = QStringLiteral("People.xlsx");
    const QString path = data[0] % 2 ? WriteFuzzPackage(name, rest) : WriteFuzzFile(name, rest);
    const int row = data[0] & 2 ? 5 : 1;
    const int col = data[0] & 2 ? 3 : 1;

    // The two headers a run writes, then one that needs escaping and keeps its outer spaces.
    const QString texts[] = {SexCellHeader(1), SexCellHeader(0),
                             QStringLiteral("  <Sex> & \"A\" 'B'\tü€𝄞 ")};
    static const bool show = std::getenv("QVR_FUZZ_SHOW") != nullptr;  // to check a seed by hand
    std::optional<Snapshot> before = ReadSheet(path);
    if (show)
        std::fprintf(stderr, "before: %s, last row %d\n", before ? "read" : "not read", before ? before->LastRow : 0);
    for (const QString &text : texts) {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        QString error;
        if (!ReplaceCellText(path, PeopleSheetName, row, col, text, &error)) {
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
                Finding("a failed rewrite changed the file", row, col, error);
            if (show)
                std::fprintf(stderr, "refused: %s\n", qPrintable(error));
            return 0;
        }
        std::optional<Snapshot> after = ReadSheet(path);
        if (show)
            std::fprintf(stderr, "rewritten \"%s\": %s\n", qPrintable(text), after ? "read" : "not read");
        if (!before) {  // unread before: nothing to compare with
            before = std::move(after);
            continue;
        }
        if (!after)
            Finding("the rewritten workbook does not read back", row, col, text);
        const CellValue written = At(*after, row, col);
        if (written.Kind != CellKind::Text || written.Text != text)
            Finding("the cell does not hold what was written", row, col, written.Text);
        if (after->LastRow != std::max(before->LastRow, row))
            Finding("the last row moved", after->LastRow, before->LastRow, QString());
        const int rows = std::min(before->LastRow, SnapshotRows);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= SnapshotColumns; ++c)
                if ((r != row || c != col) && !Same(At(*before, r, c), At(*after, r, c)))
                    Finding("another cell changed", r, c, At(*after, r, c).Text);
        before = std::move(after);
    }
    return 0;
}
