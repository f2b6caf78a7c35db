// The People workbook as a run reads it: the run's own ReadPeopleFile (Person A of a MyHeritage file
// when bit 1 of byte 0 is set, so that A2 is read too), then the workbook layer directly: open,
// select "People", last row, A1, A2, C1 and columns A to C of every row.
// Input: bit 0 of byte 0 clear: the rest is the .xlsx file as it is. Set: the rest is the parts of
// a package (see WriteFuzzPackage).

#include "fuzz_support.h"

#include "platform/workbook_reader.h"
#include "run/people_reading.h"
#include "run/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const QString path = data[0] % 2 ? WriteFuzzPackage(QStringLiteral("People.xlsx"), std::string_view(rest, size - 1))
                                     : WriteFuzzFile(QStringLiteral("People.xlsx"), rest, size - 1);

    // One state for the process (it is large); every value the reading touches starts afresh.
    static RunState *const state = new RunState;
    state->Form = MainFormControls();
    state->Shared.People.clear();
    state->Shared.SexA = 0;
    state->Shared.Cancelled = false;
    state->Shared.TypeA = data[0] & 2 ? QStringLiteral("MyHeritage") : QStringLiteral("FTDNA");
    state->Shared.PersonAName = QStringLiteral("Ann Tester");
    state->Shared.PeopleFileName = path;
    TPerson known;
    known.Name = QStringLiteral("Bob Jones");
    state->Shared.People.insert(known.Name, known);
    bool rebuild = false;
    QString error;  // the run's message for a workbook it cannot read
    ReadPeopleFile(*state, rebuild, nullptr, &error);

    static const bool show = std::getenv("QVR_FUZZ_SHOW") != nullptr;  // to check a seed by hand
    WorkbookReader book;
    if (!book.Open(path) || !book.SelectSheet(QStringLiteral("People"))) {
        if (show)
            std::fprintf(stderr, "not read: %s\n", qPrintable(book.ErrorString()));
        return 0;
    }
    if (show)
        std::fprintf(stderr, "last row %d, A1 \"%s\", A2 \"%s\", C1 \"%s\"\n", book.LastRow(),
                     qPrintable(book.Cell(1, 1).Text), qPrintable(book.Cell(2, 1).Text), qPrintable(book.Cell(1, 3).Text));
    size_t seen = 0;  // keeps the reads from being optimised away
    for (const auto &[row, col] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}})
        seen += size_t(book.Cell(row, col).Text.size());
    for (int row = book.LastRow(); row >= 2; --row) {
        for (int col = 1; col <= 3; ++col) {
            const CellValue cell = book.Cell(row, col);
            seen += cell.Kind == CellKind::Text ? size_t(cell.Text.size()) : 0;
        }
    }
    return seen == size_t(-1);
}
