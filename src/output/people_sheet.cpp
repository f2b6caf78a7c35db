/*
 * Builds the People sheet in a WorkbookWriter: File A's people, plus a lone Person B when one is
 * needed, are sorted by ComparePeople, and each gets one row of totals, a status word,
 * per-chromosome consensus paths and, in combined runs, one path cell per Person B.
 * CreatePeoplePageOrFile drives the order: the column layout, then formats read from the still
 * empty sheet, then headers, then rows that are each finished and sealed in batches, then widths
 * and frozen panes, and finally conditional colouring. Pair paths from comp.PairPaths are indexed
 * once by Person C name before any row is written, and that index points into PairPaths, so
 * PairPaths must stay unchanged until the rows are done.
 */
#include "output/people_sheet.h"

#include "analysis/people_summary.h"
#include "output/colour_tables.h"
#include "platform/cell_address.h"
#include "platform/workbook_writer.h"
#include "core/run_parts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Columns are 1-based and column 1 holds Person A's name; columns 8 to 11 (NUMAC..XTOTAC) are
// written by number in WritePeopleRow.
constexpr int NameCol = 2, MrcaCol = 3, ClusterCol = 4, StatusCol = 5, TriSegCol = 6, InfSegCol = 7;
// A separate-B run writes its four B totals into columns 12 to 15, which is why its AC columns
// start at 16.
constexpr int FirstBTotalCol = 12;  // NUMBC of a separate-B run

// Returns -1 when left is larger, so larger values sort first. Values within a relative tolerance
// count as equal: 100 and 100+1e-11 give a tolerance of 1e-10, so the result is 0; near zero the
// tolerance never drops below 1e-12.
int CompareDescending(double left, double right)
{
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(left), std::fabs(right)));
    if (std::fabs(left - right) <= tolerance)
        return 0;
    return left > right ? -1 : 1;
}

// A comma list shown by its consensus, with the list behind it when they differ.
QString PathCellText(const QString &list)
{
    // ConsensusPath rewrites s in place; when it leaves the list as it was, the cell shows just
    // the list.
    QString s = list;
    ConsensusPath(s);
    if (s != list)
        s += QStringLiteral(": ") + list;
    return s;
}

// Column positions of one sheet: ac1 is the first AC column, acx the ACX column, and lastCol also
// counts one column per Person B in combined runs.
struct Layout {
    bool separateB = false;
    int ac1 = 0;
    int acx = 0;
    int firstB = 0;  // first Person B column of a combined run
    int lastCol = 0;
};

struct Formats {
    int header = 0;
    int right = 0;
    int fatherFill = 0;
    int motherFill = 0;
};

void AddPeopleConditionalFormats(const RunShared &run, Comparison &comp, WorkbookWriter &book, const Layout &layout, int n)
{
    const int last = n + 1;
    auto rule = [&run](const QString &formula, const char *code) {
        return MakeColorRule(run, formula, QString::fromLatin1(code));
    };

    // On the MRCA, which the user types: the spreadsheet's "=" ignores case.
    QList<ConditionalRule> mrca;
    // Each rule compares the first qstrlen(code) characters of column C and needs TriSeg (column
    // F) above zero; two-letter codes are listed before F, M and R, so "FM" is tried before "F".
    static const char *const triangulated[7] = {"FF", "FM", "MF", "MM", "F", "M", "R"};
    for (const char *code : triangulated)
        mrca.append(rule(QStringLiteral("=and(mid($C1,1,%1)=\"%2\",$F1>0)")
                             .arg(qstrlen(code))
                             .arg(QLatin1String(code)),
                         code));
    // The same prefixes without the TriSeg test take the lower-case fills; they come after the
    // triangulated rules so those are tried first.
    static const char *const weak[7][2] = {{"FF", "ff"}, {"FM", "fm"}, {"MF", "mf"}, {"MM", "mm"}, {"F", "f"}, {"M", "m"}, {"R", "r"}};
    for (const auto &w : weak)
        mrca.append(rule(QStringLiteral("=mid($C1,1,%1)=\"%2\"").arg(qstrlen(w[0])).arg(QLatin1String(w[0])), w[1]));
    book.AddConditionalFormat({CellRange{2, NameCol, last, MrcaCol}}, mrca);

    // On the cluster, case-sensitive.
    static const char *const letters[9] = {"FF", "FM", "MF", "MM", "F", "M", "R", "U", "X"};
    QList<ConditionalRule> cluster;
    // With TriSeg above zero the upper-case fill is used, at zero the lower-case one: cluster
    // "FM2" with F1=0 gets "fm". A1<>"" leaves rows with an empty column A uncoloured.
    for (const char *test : {">0", "=0"})
        for (const char *code : letters) {
            const QString fill = QString::fromLatin1(code);
            cluster.append(MakeColorRule(run,
                                         QStringLiteral("=and(A1<>\"\",exact(mid($D1,1,%1),\"%2\"),$F1%3)")
                                             .arg(fill.size())
                                             .arg(fill, QLatin1String(test)),
                                         test[0] == '>' ? fill : fill.toLower()));
        }
    book.AddConditionalFormat({CellRange{2, ClusterCol, last, InfSegCol}}, cluster);

    // On the path cell's own text, whose consensus comes first.
    QList<ConditionalRule> paths;
    // Upper-case codes are listed first and exact() is case-sensitive, so "FF,..." and "ff,..."
    // get different fills; the range covers the AC columns and every Person B column.
    for (bool upper : {true, false})
        for (const char *code : letters) {
            const QString c = upper ? QString::fromLatin1(code) : QString::fromLatin1(code).toLower();
            paths.append(MakeColorRule(
                run, QStringLiteral("=and(A1<>\"\",exact(mid(A1,1,%1),\"%2\"))").arg(c.size()).arg(c), c));
        }
    book.AddConditionalFormat({CellRange{2, layout.ac1, last, layout.lastCol}}, paths);
}

}  // namespace

int ComparePeople(const TPerson &Left, const TPerson &Right)
{
    static const QString noCluster = QStringLiteral("ZZ");
    const QString &leftCluster = Left.Cluster.isEmpty() ? noCluster : Left.Cluster;
    const QString &rightCluster = Right.Cluster.isEmpty() ? noCluster : Right.Cluster;
    if (int c = QString::compare(leftCluster, rightCluster, Qt::CaseSensitive))
        return c;
    if (int c = CompareDescending(Left.ACTot, Right.ACTot))
        return c;
    if (int c = CompareDescending(Left.ACMax, Right.ACMax))
        return c;
    return QString::compare(Right.Name, Left.Name, Qt::CaseSensitive);
}

namespace {

// File A's people, with `loneB` (Person B of a separate-B run who shares nothing with A) when
// given, in the sheet's order. Sorted as pointers: a copy of every record would double what People takes.
std::vector<const TPerson *> SortedPeopleRows(const Comparison &comp, const TPerson *loneB)
{
    // The rows point into comp.People and, when given, at loneB, so both must outlive the vector
    // and People must not change while it is in use.
    std::vector<const TPerson *> rows;
    rows.reserve(size_t(comp.People.size()) + 1);
    for (const TPerson &p : std::as_const(comp.People))
        rows.push_back(&p);
    if (loneB)
        rows.push_back(loneB);
    std::sort(rows.begin(), rows.end(), [](const TPerson *x, const TPerson *y) { return ComparePeople(*x, *y) < 0; });
    return rows;
}

// Example: a combined run with three Person B names has ac1 12, firstB acx+1 and lastCol acx+3.
Layout PeopleLayout(const RunShared &run, bool separateB)
{
    Layout layout;
    layout.separateB = separateB;
    layout.ac1 = separateB ? 16 : 12;
    layout.acx = layout.ac1 + ChromosomeCount - 1;
    layout.firstB = layout.acx + 1;
    layout.lastCol = run.CombineAll ? layout.acx + int(run.PersonBNames.size()) : layout.acx;
    return layout;
}

// Made from the still empty sheet.
Formats AddPeopleFormats(const RunShared &run, Comparison &comp, WorkbookWriter &book)
{
    Formats formats;
    // The fill template is set before the MakePathFormat calls below, which receive comp.
    comp.FillFormatTemplate = book.ShownFormat(1, 1);
    comp.FillFormatTemplate.Pattern = FillPattern::Solid;
    formats.header = book.AddFormat(book.ShownFormat(1, 1).WithSolidFill(0xFFFFAA));
    formats.right = book.AddFormat(book.ShownFormat(1, 22).WithAlign(HorizontalAlign::Right));
    formats.fatherFill = book.AddFormat(MakePathFormat(run, comp, QStringLiteral("F")));
    formats.motherFill = book.AddFormat(MakePathFormat(run, comp, QStringLiteral("M")));
    return formats;
}

void WritePeopleHeaders(const RunShared &run, WorkbookWriter &book, const Layout &layout, const Formats &formats)
{
    // SexA 0 adds "(1 X)", 1 adds "(2 X)", and any other value leaves plain "NAME-A".
    QString a1 = QStringLiteral("NAME-A");
    if (run.SexA == 0)
        a1 += QStringLiteral(" (1 X)");
    else if (run.SexA == 1)
        a1 += QStringLiteral(" (2 X)");
    QStringList headers = {a1, "NAME-C", "MRCA-C", "CLUSTER", "STATUS", "TRISEG", "INFSEG",
                           "NUMAC", "TOTAC", "MAXAC", "XTOTAC"};
    if (layout.separateB)
        headers << "NUMBC"
                << "TOTBC"
                << "MAXBC"
                << "XTOTBC";
    for (int c = 1; c <= 22; ++c)
        headers << QStringLiteral("AC%1").arg(c);
    headers << QStringLiteral("ACX");
    for (int col = 1; col <= headers.size(); ++col)
        book.WriteText(1, col, headers[col - 1]);
    // Person B columns exist only in combined runs; their header names are written with quote
    // marks removed.
    if (!run.CombineAll)
        return;
    for (qsizetype j = 0; j < run.PersonBNames.size(); ++j) {
        QString name = run.PersonBNames[j];
        name.remove(QLatin1Char('"'));
        book.WriteText(1, layout.firstB + int(j), name, formats.header);
    }
}

// A combined run's pair paths by Person C: for each, the Person B columns with a path and the path.
// Looked up once per person, as a key built for every person and Person B made most of the People
// workbook's time.
using PairPathsByName = QHash<QString, std::vector<std::pair<int, const QString *>>>;

// Each PairPaths key is tried at every separator: for "Ann", separator, "Bob", the left part "Ann"
// is looked up among the Person B names, and if Ann has columns {2} then index["Bob"] gets (2,
// pointer to that path). A Person B name listed twice gets the path in each of its columns.
PairPathsByName IndexPairPaths(const RunShared &run, const Comparison &comp)
{
    PairPathsByName index;
    // Not combined or nothing gathered: an empty index, so every Person B cell stays blank.
    if (!run.CombineAll || comp.PairPaths.isEmpty())
        return index;
    QHash<QString, std::vector<int>> columns;  // a Person B's columns
    for (qsizetype j = 0; j < run.PersonBNames.size(); ++j)
        columns[run.PersonBNames[j]].push_back(int(j));
    for (auto it = comp.PairPaths.cbegin(); it != comp.PairPaths.cend(); ++it) {
        const QString &key = it.key();
        // Every split at a separator whose left part names a Person B: exactly the keys the
        // columns would look up.
        for (qsizetype at = key.indexOf(PairKeySeparator); at >= 0; at = key.indexOf(PairKeySeparator, at + 1)) {
            const auto b = columns.constFind(key.left(at));
            if (b == columns.cend())
                continue;
            auto &paths = index[key.mid(at + 1)];
            for (const int j : *b)
                paths.emplace_back(j, &it.value());
        }
    }
    // Sorting by column lets WritePairPaths match entries to columns in a single forward pass.
    for (auto &paths : index)
        std::sort(paths.begin(), paths.end());
    return index;
}

// A combined run's column per Person B: the paths that B and the person share. True when there is one.
bool WritePairPaths(const RunShared &run, const PairPathsByName &pairPaths, WorkbookWriter &book,
                    const Layout &layout, const Formats &formats, int r, const TPerson &p)
{
    bool inCommon = false;
    if (!run.CombineAll)
        return inCommon;
    const auto found = pairPaths.constFind(p.Name);
    // An empty fallback lets the loop run the same way for a person who has no pair paths.
    const std::vector<std::pair<int, const QString *>> none;
    const auto &paths = found != pairPaths.cend() ? *found : none;
    auto next = paths.cbegin();
    for (qsizetype j = 0; j < run.PersonBNames.size(); ++j) {
        const QString &personB = run.PersonBNames[j];
        const int col = layout.firstB + int(j);
        // Skips any entries for columns before j, keeping next in step with the column loop.
        while (next != paths.cend() && next->first < j)
            ++next;
        // The person's own column shows "----" and never counts as in common, even when a path
        // exists for it.
        if (p.Name == personB) {
            book.WriteText(r, col, QStringLiteral("----"), formats.right);
            continue;
        }
        if (next != paths.cend() && next->first == j) {
            inCommon = true;
            book.WriteText(r, col, PathCellText(*next->second));
        }
    }
    return inCommon;
}

void WritePeopleRow(const RunShared &run, const PairPathsByName &pairPaths, WorkbookWriter &book,
                    const Layout &layout, const Formats &formats, int r, const TPerson &p)
{
    book.WriteText(r, 1, run.PersonAName);
    book.WriteText(r, NameCol, p.Prefix + p.Name);
    // A blank MRCA cell is left empty, since column C is where the user types MRCAs.
    if (!p.MRCA.isEmpty())
        book.WriteText(r, MrcaCol, p.MRCA);
    book.WriteText(r, ClusterCol, p.Cluster);
    book.WriteInteger(r, TriSegCol, p.TriSeg);
    book.WriteInteger(r, InfSegCol, p.InfSeg);
    book.WriteInteger(r, 8, p.ANSeg);
    book.WriteReal(r, 9, p.ACTot);
    book.WriteReal(r, 10, p.ACMax);
    book.WriteReal(r, 11, p.AXtot);
    if (layout.separateB) {
        // The BNSegIsPersonB value marks the row of Person B itself; its four total cells read "C
        // is B" instead of numbers.
        if (p.BNSeg == BNSegIsPersonB) {
            for (int col = FirstBTotalCol; col < FirstBTotalCol + 4; ++col)
                book.WriteText(r, col, QStringLiteral("C is B"));
        } else {
            book.WriteInteger(r, FirstBTotalCol, p.BNSeg);
            book.WriteReal(r, FirstBTotalCol + 1, p.BCTot);
            book.WriteReal(r, FirstBTotalCol + 2, p.BCMax);
            book.WriteReal(r, FirstBTotalCol + 3, p.BXtot);
        }
    }
    for (int c = 1; c <= ChromosomeCount; ++c)
        if (!p.ACChrAncPath[size_t(c)].isEmpty())
            book.WriteText(r, layout.ac1 + c - 1, PathCellText(p.ACChrAncPath[size_t(c)]));

    // Written before the status, because in combined runs the status depends on whether any pair
    // path was found.
    const bool inCommon = WritePairPaths(run, pairPaths, book, layout, formats, r, p);

    // Father and mother take precedence over every other status. Otherwise TriSeg above zero gives
    // "Has Triangulations"; a combined run with TriSeg 0 and one pair path gives "In Common With
    // B".
    if (p.Name == run.FatherName) {
        book.WriteText(r, StatusCol, QStringLiteral("C is Father"), formats.fatherFill);
    } else if (p.Name == run.MotherName) {
        book.WriteText(r, StatusCol, QStringLiteral("C is Mother"), formats.motherFill);
    } else {
        const bool withB = run.CombineAll ? inCommon : p.BNSeg > 0;
        const char *status = p.TriSeg > 0 ? "Has Triangulations" : (withB ? "In Common With B" : "Only AC matches");
        book.WriteText(r, StatusCol, QString::fromLatin1(status));
    }
}

// The border and alignments of sheet row r, made once its cells are written (row 1: the headers).
void FinishPeopleRow(const RunShared &run, WorkbookWriter &book, const Layout &layout, const Formats &formats, int r)
{
    // The thick right border on ACX separates the AC columns from the Person B columns; it starts
    // from the cell's shown format, so the rest of that format stays.
    if (run.CombineAll) {
        CellFormat f = book.ShownFormat(r, layout.acx);
        f.Right = BorderStyle::Thick;
        book.ApplyFormat(r, layout.acx, book.AddFormat(f));
    }
    if (r == 1)
        return;
    // Data rows only: InfSeg and the four B totals, including any "C is B" text, are
    // right-aligned.
    book.ApplyFormat(r, InfSegCol, formats.right);
    if (layout.separateB)
        book.ApplyFormat(CellRange{r, FirstBTotalCol, r, FirstBTotalCol + 3}, formats.right);
}

// The widths that do not depend on the cells, and the frozen panes.
void FormatPeopleColumns(WorkbookWriter &book, const Layout &layout)
{
    book.SetColWidth(NameCol, NameCol, 7862);
    book.SetColWidth(MrcaCol, ClusterCol, 2606);
    book.SetColWidth(StatusCol, StatusCol, 5130);
    if (layout.separateB)
        book.SetColWidth(FirstBTotalCol, FirstBTotalCol + 3, 2606);
    book.SetColWidth(layout.ac1, layout.acx, 2121);
    // Row 1 and columns A to C stay in view while scrolling.
    book.FreezePanes(QStringLiteral("D2"));
}

}  // namespace

void CreatePeoplePageOrFile(const RunShared &run, Comparison &comp, WorkbookWriter &book, const QString &mode)
{
    // separateB needs a Person B outside a combined run. loneB gives Person B a row when no A–B
    // matches exist, and it lives until the end of this function, as the rows point to it.
    const bool page = mode == QLatin1String("Page");
    const bool separateB = !run.CombineAll && !run.NoPersonB;
    TPerson loneB;
    loneB.Name = comp.PersonBName;
    const std::vector<const TPerson *> rows =
        SortedPeopleRows(comp, separateB && comp.MatchesAB.isEmpty() ? &loneB : nullptr);
    comp.UI().ProcessMessages();

    if (page)
        book.SelectSheet(book.AddSheet());
    book.RenameSheet(QStringLiteral("People"));
    book.SetZoom(70);

    const Layout layout = PeopleLayout(run, separateB);
    const Formats formats = AddPeopleFormats(run, comp, book);
    // Formats are already added at this point; only the headers and rows are skipped.
    if (qsizetype(rows.size()) + 1 > SheetMaxRows) {
        // The sheet cannot be saved: its last row alone says how many rows it would need.
        book.WriteText(int(rows.size()) + 1, 1, run.PersonAName);
        if (page)
            book.SelectSheet(1);
        return;
    }
    WritePeopleHeaders(run, book, layout, formats);
    FinishPeopleRow(run, book, layout, formats, 1);
    // Person B columns are fitted to their header row alone.
    if (run.CombineAll && !run.PersonBNames.isEmpty())
        book.AutoFitColumns(layout.firstB, layout.lastCol, 1, 1, 1.1, 512);
    const PairPathsByName pairPaths = IndexPairPaths(run, comp);
    // r counts sheet rows, so the first person lands on row 2.
    int r = 1;
    for (const TPerson *p : rows) {
        WritePeopleRow(run, pairPaths, book, layout, formats, ++r, *p);
        FinishPeopleRow(run, book, layout, formats, r);
        // Column A is fitted once over rows 1 to 3, either here or after the loop when fewer than
        // two people were written.
        if (r == 3)
            book.AutoFitColumns(1, 1, 1, 3, 1.1, 512);
        // Finished rows are written out as the sheet grows, so that a large one is never held whole.
        if (r % WorkbookWriter::RowsToSealAtOnce == 0)
            book.SealRows(r);
    }
    // n is the number of data rows: the sheet's last row minus the header.
    const int n = r - 1;
    if (r < 3)
        book.AutoFitColumns(1, 1, 1, 3, 1.1, 512);
    FormatPeopleColumns(book, layout);

    // Without data rows there is nothing to colour.
    if (n > 0)
        AddPeopleConditionalFormats(run, comp, book, layout, n);

    if (page)
        book.SelectSheet(1);
}
