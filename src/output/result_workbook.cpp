#include "output/result_workbook.h"

#include "core/run_log.h"
#include "import/chromosomes.h"
#include "import/numbers.h"
#include "import/texts.h"
#include "output/colour_tables.h"
#include "output/people_sheet.h"
#include "platform/cell_address.h"
#include "platform/file_in_use.h"
#include "platform/workbook_writer.h"
#include "core/run_parts.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>

namespace {

constexpr int LastSegmentColumn = 17;

const char *const SegmentHeaders[LastSegmentColumn] = {
    "NAME-A", "NAME-B, MRCA-B", "NAME-C, MRCA-C", "CLUSTER", "CHR", "START-AC", "END-AC", "CM-AC", "START-BC",
    "END-BC", "CM-BC", "STATUS", "TRI GROUP", "ANCEST PATH", "START-AB", "END-AB", "CM-AB"};

int CompareInts(int64_t a, int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTexts(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

QChar SideLetter(const TAnalysis &row)
{
    return row.TGroup.size() >= 3 ? row.TGroup[2] : QChar();
}

bool IsInferred(const TAnalysis &row)
{
    return row.Status == Status::Inferred || row.Status == Status::SmallInferred;
}

// The code whose fills colour a row: the group's side, or the row's path where it names one.
QString SideCode(const TAnalysis &row)
{
    if (row.AncestPath.isEmpty() || row.AncestPath == QLatin1String("both")) {
        const QChar side = SideLetter(row);
        return side.isNull() ? QString() : QString(side);
    }
    return row.AncestPath.left(2);
}

// The light fill of a name cell by the MRCA it shows; empty when it gets none.
QString MrcaFillCode(const QString &mrca)
{
    const QStringView two = QStringView(mrca).left(2);
    for (const char *family : {"FF", "FM", "MF", "MM"})
        if (two == QLatin1String(family))
            return two.toString().toLower();
    if (mrca.startsWith(u'F'))
        return QStringLiteral("f");
    if (mrca.startsWith(u'M'))
        return QStringLiteral("m");
    if (mrca.startsWith(u'R'))
        return QStringLiteral("r");
    return QString();
}

// The pair-path item of a row; empty when the row adds none.
QString PairPathItem(const TAnalysis &row)
{
    if (row.Status == Status::Inferred)
        return QStringLiteral("i");
    const QChar side = SideLetter(row);
    if (side == u'U' || side == u'X')
        return row.TriStart != 0 ? QString(side) : QString(side.toLower());
    const QString word = ExtractField(row.AncestPath, u' ', 1);
    return row.TriStart != 0 ? word : word.toLower();
}

// Formats and texts shared by every row of one build.
class ResultSheet {
public:
    ResultSheet(const RunShared &run, Comparison &comp, WorkbookWriter &book) : run_(run), comp_(comp), book_(book)
    {
        comp_.FillFormatTemplate = book_.ShownFormat(1, 1);
        comp_.FillFormatTemplate.Pattern = FillPattern::Solid;
        CellFormat centred = book_.Format(WorkbookWriter::DefaultFormatIndex);
        centred.Align = HorizontalAlign::Center;
        centredFormat_ = book_.AddFormat(centred);
        centred.FontSize = 10;
        mapHeaderFormat_ = book_.AddFormat(centred);
        for (char c : {'b', 'x', 'u', 'U', 'X', 'F', 'M', 'f', 'm'})
            letters_[uchar(c)] = QString(QLatin1Char(c));
    }

    int CentredFormat() const { return centredFormat_; }
    int MapHeaderFormat() const { return mapHeaderFormat_; }

    // The registered format of a path fill, made once per code.
    int Fill(const QString &code)
    {
        auto it = fills_.constFind(code);
        if (it != fills_.constEnd())
            return it.value();
        const int index = book_.AddFormat(MakePathFormat(run_, comp_, code));
        fills_.insert(code, index);
        return index;
    }

    // The text a map letter shows in a bin of a chromosome.
    const QString &MapText(char letter, int chrNo, int bin)
    {
        const bool path = letter == 'F' || letter == 'M' || letter == 'f' || letter == 'm';
        if (!path || chrNo < 1 || chrNo > ChromosomeCount)
            return Letter(letter);
        BinTexts &texts = binTexts_[size_t(chrNo)];
        if (!texts.ready)
            MakeBinTexts(chrNo, texts);
        switch (letter) {
        case 'F': return texts.upperF[size_t(bin)];
        case 'M': return texts.upperM[size_t(bin)];
        case 'f': return texts.lowerF[size_t(bin)];
        default: return texts.lowerM[size_t(bin)];
        }
    }

private:
    struct BinTexts {
        bool ready = false;
        std::array<QString, MapLength> upperF, upperM, lowerF, lowerM;
    };

    const QString &Letter(char letter)
    {
        QString &text = letters_[uchar(letter)];
        if (text.isEmpty())
            text = QString(QLatin1Char(letter));
        return text;
    }

    void MakeBinTexts(int chrNo, BinTexts &texts)
    {
        for (int bin = 0; bin < MapLength; ++bin) {
            const QString f = comp_.PathF.at(chrNo, bin).left(2);
            const QString m = comp_.PathM.at(chrNo, bin).left(2);
            texts.upperF[size_t(bin)] = f.isEmpty() ? Letter('F') : f;
            texts.upperM[size_t(bin)] = m.isEmpty() ? Letter('M') : m;
            texts.lowerF[size_t(bin)] = f.isEmpty() ? Letter('f') : f.toLower();
            texts.lowerM[size_t(bin)] = m.isEmpty() ? Letter('m') : m.toLower();
        }
        texts.ready = true;
    }

    const RunShared &run_;
    Comparison &comp_;
    WorkbookWriter &book_;
    int centredFormat_ = 0;
    int mapHeaderFormat_ = 0;
    QHash<QString, int> fills_;
    std::array<QString, 256> letters_;
    std::array<BinTexts, ChromosomeCount + 1> binTexts_;
};

CellFormat BorderFormat(BorderStyle bottom, BorderStyle left = BorderStyle::None,
                        BorderStyle right = BorderStyle::None)
{
    CellFormat f;
    f.Bottom = bottom;
    f.Left = left;
    f.Right = right;
    return f;
}

// A rule that holds where all of the given rules hold and shows what they show together: fill
// and border sides. LibreOffice Calc shows only the first rule that holds in a cell, while Excel
// merges every rule that holds; placed before the rules it joins, it gives Calc their merged look
// and changes nothing in Excel, where each part of it is set by the same rule anyway.
ConditionalRule JoinedRule(const QList<const ConditionalRule *> &parts)
{
    ConditionalRule joined;
    QStringList tests;
    for (const ConditionalRule *part : parts) {
        tests << part->Formula.mid(part->Formula.startsWith(u'=') ? 1 : 0);
        const CellFormat &f = part->Format;
        if (f.Pattern != FillPattern::None) {
            joined.Format.Pattern = f.Pattern;
            joined.Format.FillColor = f.FillColor;
        }
        for (BorderStyle CellFormat::*side : {&CellFormat::Left, &CellFormat::Right, &CellFormat::Top, &CellFormat::Bottom})
            if (f.*side != BorderStyle::None)
                joined.Format.*side = f.*side;
    }
    joined.Formula = QStringLiteral("=and(") + tests.join(u',') + u')';
    return joined;
}

// The bins a tri group text names ("05F.010.020": 10 to 20), as the map rules read them; false
// when the text does not hold them.
bool GroupBins(const QString &group, int &first, int &last)
{
    bool ok1 = false, ok2 = false;
    first = group.mid(4, 3).toInt(&ok1);
    last = group.mid(8, 3).toInt(&ok2);
    return group.size() >= 11 && ok1 && ok2;
}

// Where a map border rule holds, LibreOffice Calc shows only that rule and the cell's fill
// vanishes. For exactly those cells (few, so Calc stays quick), blocks placed before the map's own
// join each fill with the first border rule that holds there, then that rule alone. Excel, which
// merges rules, shows the same as before: a joined rule holds only where its parts hold and sets
// what the earlier of them sets anyway. Each block's ranges begin with the map's first cell so
// that its formulas are anchored there, as the map's are.
constexpr qsizetype MaxBorderRanges = 8000;  // about a sheet of 20,000 rows

void AddMapBorderBlocks(WorkbookWriter &book, const AnalysisList &rows, const QList<ConditionalRule> &borders,
                        const QList<ConditionalRule> &fills)
{
    const int firstCol = MapFirstColumn, lastCol = MapFirstColumn + MapLength - 1;
    std::array<QList<CellRange>, 4> ranges;  // by the border rule that holds first: left, right, bottoms
    auto add = [&](size_t rule, int row, int from, int to) {
        from = std::max(from, firstCol);
        to = std::min(to, lastCol);
        if (from > to)
            return;
        QList<CellRange> &list = ranges[rule];
        // A cell right below the last one in the same column lengthens that range.
        if (from == to && !list.isEmpty()) {
            CellRange &prev = list.back();
            if (prev.FirstCol == from && prev.LastCol == to && prev.LastRow == row - 1) {
                prev.LastRow = row;
                return;
            }
        }
        list.append(CellRange{row, from, row, to});
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 2;
        const QString &group = rows[i].TGroup;
        const QString next = i + 1 < rows.size() ? rows[i + 1].TGroup : QString();
        int s = 0, e = 0, ns = 0, ne = 0;
        const bool own = GroupBins(group, s, e);
        const bool below = GroupBins(next, ns, ne);
        const int left = firstCol + s, right = firstCol + e;
        if (own) {
            add(0, r, left, left);
            if (right != left)
                add(1, r, right, right);
        }
        if (group.compare(next, Qt::CaseInsensitive) == 0)
            continue;
        // The bottom line under the next row's bins, then under this row's, without this row's edges.
        auto bottom = [&](size_t rule, int from, int to, int skipFrom, int skipTo) {
            std::vector<int> cuts;
            if (own)
                cuts = {left, right};
            if (skipFrom <= skipTo) {
                add(rule, r, from, std::min(to, skipFrom - 1));
                add(rule, r, std::max(from, skipTo + 1), to);
                return;
            }
            int at = from;
            std::sort(cuts.begin(), cuts.end());
            for (int cut : cuts) {
                if (cut < at || cut > to)
                    continue;
                add(rule, r, at, cut - 1);
                at = cut + 1;
            }
            add(rule, r, at, to);
        };
        if (below)
            bottom(2, firstCol + ns, firstCol + ne, 1, 0);
        if (own)
            bottom(3, left + 1, right - 1, below ? firstCol + ns : 1, below ? firstCol + ne : 0);
    }
    // Very long range lists would slow every spreadsheet program down; large sheets keep the
    // map's rules alone, as before.
    qsizetype total = 0;
    for (const QList<CellRange> &list : ranges)
        total += list.size();
    if (total > MaxBorderRanges)
        return;
    for (size_t k = 0; k < ranges.size(); ++k) {
        if (ranges[k].isEmpty())
            continue;
        QList<ConditionalRule> joined;
        for (const ConditionalRule &fill : fills)
            joined.append(JoinedRule({&fill, &borders[qsizetype(k)]}));
        joined.append(borders[qsizetype(k)]);
        QList<CellRange> &list = ranges[k];
        if (list.front().FirstRow != 2 || list.front().FirstCol != firstCol)
            list.prepend(CellRange{2, firstCol, 2, firstCol});
        book.AddConditionalFormat(list, joined);
    }
}

void AddResultConditionalFormats(const RunShared &run, Comparison &comp, WorkbookWriter &book,
                                 const AnalysisList &rows)
{
    const int n = int(rows.size());
    const int last = n + 1;
    auto rule = [&run](const char *formula, const char *code) {
        return MakeColorRule(run, QString::fromLatin1(formula), QString::fromLatin1(code));
    };

    const QList<ConditionalRule> clusterFills = {
        rule("=mid($D1,1,2)=\"FF\"", "ff"), rule("=mid($D1,1,2)=\"FM\"", "fm"), rule("=mid($D1,1,2)=\"MF\"", "mf"),
        rule("=mid($D1,1,2)=\"MM\"", "mm"), rule("=mid($D1,1,1)=\"F\"", "f"), rule("=mid($D1,1,1)=\"M\"", "m"),
        rule("=mid($D1,1,1)=\"R\"", "r")};
    const ConditionalRule groupLine{QStringLiteral("=$M1<>$M2"), BorderFormat(BorderStyle::Thick)};
    const ConditionalRule personLine{QStringLiteral("=or($C1<>$C2,$F1<>$F2)"), BorderFormat(BorderStyle::Thin)};

    // Column D: where a line holds, the fill and the line in one rule (the thick line first, as
    // it wins over the thin one), then the fills alone. The lines' own formats follow.
    QList<ConditionalRule> cluster;
    for (const ConditionalRule *line : {&groupLine, &personLine}) {
        if (line == &personLine && !run.CombineAll)
            continue;
        for (const ConditionalRule &fill : clusterFills)
            cluster.append(JoinedRule({&fill, line}));
    }
    cluster += clusterFills;
    // Column D takes the lines in its own block: a spreadsheet may order the blocks by their
    // ranges, and Calc would find a block of lines alone first.
    cluster.append(groupLine);
    if (run.CombineAll)
        cluster.append(personLine);
    book.AddConditionalFormat({CellRange{2, 4, last, 4}}, cluster);

    const QList<CellRange> segments{CellRange{2, 1, last, 3}, CellRange{2, 5, last, LastSegmentColumn}};
    book.AddConditionalFormat(segments, {groupLine});
    if (run.CombineAll)
        book.AddConditionalFormat(segments, {personLine});

    const QList<ConditionalRule> edges = {
        {QStringLiteral("=value(mid($M1,5,3))=(column(A1)-18)"), BorderFormat(BorderStyle::None, BorderStyle::Thick)},
        {QStringLiteral("=value(mid($M1,9,3))=(column(A1)-18)"),
         BorderFormat(BorderStyle::None, BorderStyle::None, BorderStyle::Thick)},
    };
    const QList<ConditionalRule> bottoms = {
        {QStringLiteral("=and($M1<>$M2,value(mid($M2,5,3))<(column(A2)-17),value(mid($M2,9,3))>(column(A2)-19))"),
         BorderFormat(BorderStyle::Thick)},
        {QStringLiteral("=and($M1<>$M2,value(mid($M1,5,3))<(column(A1)-17),value(mid($M1,9,3))>(column(A1)-19))"),
         BorderFormat(BorderStyle::Thick)},
    };
    static const char *const fillCodes[17][2] = {
        {"FF", "FF"}, {"FM", "FM"}, {"MF", "MF"}, {"MM", "MM"}, {"ff", "ff"}, {"fm", "fm"}, {"mf", "mf"}, {"mm", "mm"}, {"F", "F"}, {"M", "M"}, {"f", "f"}, {"m", "m"}, {"b", "x"}, {"U", "U"}, {"u", "u"}, {"X", "X"}, {"x", "x"}};
    QList<ConditionalRule> mapFills;
    for (const auto &f : fillCodes)
        mapFills.append(MakeColorRule(run, QStringLiteral("=exact(A1, \"%1\")").arg(QLatin1String(f[0])),
                                      QString::fromLatin1(f[1])));
    AddMapBorderBlocks(book, rows, edges + bottoms, mapFills);
    // The map rules span every bin column, also when this chromosome's map is narrower.
    book.AddConditionalFormat({CellRange{2, MapFirstColumn, last, MapFirstColumn + MapLength - 1}},
                              edges + bottoms + mapFills);
}

void WriteSegmentRow(const RunShared &run, Comparison &comp, WorkbookWriter &book, ResultSheet &sheet, const TAnalysis &row, int r)
{
    if (!IsInferred(row))
        book.WriteText(r, 1, run.PersonAName);

    QString nameB = row.PersonB_Name;
    if (!row.B_MRCA.isEmpty())
        nameB += QStringLiteral(", ") + row.B_MRCA;
    const QString fillB = MrcaFillCode(row.B_MRCA);
    book.WriteText(r, 2, nameB, fillB.isEmpty() ? WorkbookWriter::NoOwnFormat : sheet.Fill(fillB));

    QString mrcaC, cluster;
    auto person = comp.People.constFind(row.MatchName);
    if (person != comp.People.constEnd()) {
        mrcaC = person->MRCA;
        if (!mrcaC.isEmpty() && mrcaC.endsWith(u'R'))
            cluster = mrcaC == QLatin1String("R") ? mrcaC : mrcaC.chopped(1);
        else
            cluster = person->Cluster;
    }
    if (row.ACStart == 0 && row.BCStart == 0) {
        auto personB = comp.People.constFind(row.PersonB_Name);
        if (personB != comp.People.constEnd())
            cluster = personB->Cluster;
    }
    QString nameC = row.MatchNamePrefix + row.MatchName;
    if (!mrcaC.isEmpty())
        nameC += QStringLiteral(", ") + mrcaC;
    const QString fillC = MrcaFillCode(mrcaC);
    book.WriteText(r, 3, nameC, fillC.isEmpty() ? WorkbookWriter::NoOwnFormat : sheet.Fill(fillC));
    book.WriteText(r, 4, cluster);
    if (row.Chromosome == QLatin1String("X"))
        book.WriteText(r, 5, row.Chromosome);
    else
        book.WriteInteger(r, 5, ParseInteger(row.Chromosome));

    const QString side = SideCode(row);
    const int dark = sheet.Fill(side);
    const int light = sheet.Fill(side.toLower());
    const int darkB = sheet.Fill(QStringLiteral("B"));
    const int lightB = sheet.Fill(QStringLiteral("b"));
    auto pick = [](bool isDark, int d, int l) { return isDark ? d : l; };

    if (row.ACStart != 0) {
        book.WriteInteger(r, 6, row.ACStart, pick(row.ACStart == row.TriStart, dark, light));
        book.WriteInteger(r, 7, row.ACEnd, pick(row.ACEnd == row.TriEnd, dark, light));
        book.WriteReal(r, 8, row.AcM,
                       pick(row.ACStart == row.TriStart && row.ACEnd == row.TriEnd, dark, light));
    }
    if (row.BCStart != 0) {
        book.WriteInteger(r, 9, row.BCStart, pick(row.BCStart == row.TriStart, darkB, lightB));
        book.WriteInteger(r, 10, row.BCEnd, pick(row.BCEnd == row.TriEnd, darkB, lightB));
        book.WriteReal(r, 11, row.BcM,
                       pick(row.BCStart == row.TriStart && row.BCEnd == row.TriEnd, darkB, lightB));
    }
    const int statusFill = pick(row.TriStart > 0, dark, light);
    book.WriteText(r, 12, row.Status, statusFill);
    book.WriteText(r, 13, row.TGroup, statusFill);
    book.WriteText(r, 14, row.AncestPath, statusFill);
    if (row.ABStart != 0) {
        book.WriteInteger(r, 15, row.ABStart, pick(row.ABStart == row.TriStart, dark, light));
        book.WriteInteger(r, 16, row.ABEnd, pick(row.ABEnd == row.TriEnd, dark, light));
        book.WriteReal(r, 17, row.ABcM,
                       pick(row.ABStart == row.TriStart && row.ABEnd == row.TriEnd, dark, light));
    }
}

void AddPairPath(Comparison &comp, const TAnalysis &row)
{
    if (row.PersonB_Name.isEmpty())
        return;
    QString &list = comp.PairPaths[row.PersonB_Name + PairKeySeparator + row.MatchName];
    const QString item = PairPathItem(row);
    if (item.isEmpty())
        return;
    if (list.isEmpty())
        list = item;
    else
        list += QLatin1Char(',') + item;
}

// Why the workbook cannot be saved whatever the user does: a sheet beyond the rows a sheet holds.
void ReportRowLimit(Comparison &comp, const QString &FileName, const QString &why)
{
    comp.UI().MessageBox(QStringLiteral("Could not save a QVR result file. ") + why, ApplicationTitleText, MsgButtons::OK,
                         MsgIcon::Warning);
    Log(comp.Log, QStringLiteral("Could not save the following QVR result file:"));
    Log(comp.Log, FileName);
    Log(comp.Log, why);
}

bool SaveResultWorkbook(Comparison &comp, WorkbookWriter &book, const QString &FileName, QString &reason)
{
    if (book.RowLimitExceeded()) {
        book.Save(FileName);  // refused: nothing is written and an older file stays
        ReportRowLimit(comp, FileName, book.ErrorString());
        return false;
    }
    if (IsFileInUse(FileName))
        comp.UI().MessageBox(QStringLiteral("Please close any QVR result files you have open. Then press OK"),
                             ApplicationTitleText, MsgButtons::OK, MsgIcon::Information);
    // The new file replaces the old one by a rename, so a failed save keeps the old file.
    if (book.Save(FileName))
        return true;
    reason = book.ErrorString();
    comp.UI().MessageBox(QStringLiteral("Could not save a QVR result file. It might have been open.\n") + reason,
                         ApplicationTitleText, MsgButtons::OK, MsgIcon::Warning);
    return false;
}

}  // namespace

int CompareAnalyses(const TAnalysis &Left, const TAnalysis &Right)
{
    if (int c = CompareTexts(Left.TGroup, Right.TGroup))
        return c;
    const int32_t leftStart = Left.ACStart != 0 ? Left.ACStart : Left.BCStart;
    const int32_t rightStart = Right.ACStart != 0 ? Right.ACStart : Right.BCStart;
    if (int c = CompareInts(leftStart, rightStart))
        return c;
    const int32_t leftEnd = Left.ACEnd != 0 ? Left.ACEnd : Left.BCEnd;
    const int32_t rightEnd = Right.ACEnd != 0 ? Right.ACEnd : Right.BCEnd;
    if (int c = CompareInts(leftEnd, rightEnd))
        return c;
    if (int c = CompareTexts(Left.MatchName, Right.MatchName))
        return c;
    if (int c = CompareTexts(Left.Status, Right.Status))
        return c;
    if (int c = CompareInts(Left.TriStart, Right.TriStart))
        return c;
    if (int c = CompareInts(Left.TriEnd, Right.TriEnd))
        return c;
    if (int c = CompareInts(Left.BCStart, Right.BCStart))
        return c;
    if (int c = CompareInts(Left.BCEnd, Right.BCEnd))
        return c;
    return CompareTexts(Left.PersonB_Name, Right.PersonB_Name);
}

void MarkMbRange(MapLine &line, char Letter, int32_t StartBp, int32_t EndBp)
{
    const int first = std::max(0, MbBin(StartBp));
    const int last = std::min(MapLength - 1, MbBin(EndBp));
    for (int bin = first; bin <= last; ++bin)
        line[size_t(bin)] = Letter;
}

MapLine BuildMapLine(const TAnalysis &row)
{
    MapLine line;
    line.fill(' ');
    if (row.BCStart != 0)
        MarkMbRange(line, 'b', row.BCStart, row.BCEnd);
    if (row.ValidACStart > row.ACStart)
        MarkMbRange(line, 'x', row.ACStart, row.ValidACStart);
    if (row.ACEnd > row.ValidACEnd)
        MarkMbRange(line, 'x', row.ValidACEnd, row.ACEnd);
    const QChar side = SideLetter(row);
    const char upper = side.toLatin1();
    const char lower = side.toLower().toLatin1();
    if (!row.TGroup.isEmpty() && !IsInferred(row) && upper != 0) {
        if (row.ValidACStart > 0)
            MarkMbRange(line, lower, row.ValidACStart, row.ValidACEnd);
        else if (row.ABStart != 0)  // a row without either range would mark bin 0
            MarkMbRange(line, lower, row.ABStart, row.ABEnd);
    }
    if (row.TriStart != 0 && upper != 0)
        MarkMbRange(line, upper, row.TriStart, row.TriEnd);
    return line;
}

void SortResultRows(AnalysisList &Rows)
{
    std::sort(Rows.begin(), Rows.end(),
              [](const TAnalysis &a, const TAnalysis &b) { return CompareAnalyses(a, b) < 0; });
}

void AddPairPaths(Comparison &comp, const AnalysisList &SortedRows)
{
    for (const TAnalysis &row : SortedRows)
        AddPairPath(comp, row);
}

namespace {

void FormatColumns(WorkbookWriter &book, ResultSheet &sheet, int lastMapCol)
{
    book.SetColFormat(5, 5, sheet.CentredFormat());
    book.SetColFormat(MapFirstColumn, lastMapCol, sheet.CentredFormat());
    book.SetZoom(70);
}

void WriteHeaderRow(WorkbookWriter &book, ResultSheet &sheet, int lastBin)
{
    for (int c = 0; c < LastSegmentColumn; ++c)
        book.WriteText(1, c + 1, QString::fromLatin1(SegmentHeaders[c]));
    for (int bin = 0; bin <= lastBin; ++bin)
        book.WriteInteger(1, MapFirstColumn + bin, bin, sheet.MapHeaderFormat());
}

// Column A as wide as the wider of its header and Person A's name; A2 is left empty.
void SizeColumnA(const RunShared &run, WorkbookWriter &book)
{
    book.WriteText(2, 1, run.PersonAName);
    book.AutoFitColumns(1, 1, 1, 2, 1.12, 512);
    book.WriteText(2, 1, QString());
}

void SetColumnWidths(WorkbookWriter &book, int lastMapCol)
{
    static const struct {
        int first, last, width;
    } widths[] = {
        {2, 3, 7862}, {4, 4, 3181}, {5, 5, 1353}, {6, 7, 3181}, {8, 8, 2121}, {9, 10, 3181}, {11, 11, 2121}, {12, 12, 4654}, {13, 13, 3547}, {14, 14, 3958}, {15, 16, 3181}, {17, 17, 2121}};
    for (const auto &w : widths)
        book.SetColWidth(w.first, w.last, w.width);
    book.SetColWidth(MapFirstColumn, lastMapCol, 1010);
}

void WriteMapCells(WorkbookWriter &book, ResultSheet &sheet, const MapLine &line, int r, int chrNo)
{
    for (int bin = 0; bin < MapLength; ++bin) {
        const char letter = line[size_t(bin)];
        if (letter != ' ')
            book.WriteText(r, MapFirstColumn + bin, sheet.MapText(letter, chrNo, bin));
    }
}

// One sheet row per result row from row 2 on; the number of rows written.
int WriteResultRows(const RunShared &run, Comparison &comp, WorkbookWriter &book, ResultSheet &sheet,
                    const AnalysisList &Rows)
{
    int r = 1;
    for (const TAnalysis &row : Rows) {
        ++r;
        const int chrNo = ChromosomeNumber(row.Chromosome);
        if (run.CombineAll)
            AddPairPath(comp, row);
        const MapLine line = BuildMapLine(row);
        WriteSegmentRow(run, comp, book, sheet, row, r);
        WriteMapCells(book, sheet, line, r, chrNo);
        // Finished rows are written out as the sheet grows, so that a large one is never held whole.
        if (r % WorkbookWriter::RowsToSealAtOnce == 0)
            book.SealRows(r);
    }
    return r - 1;
}

void FinishSegmentSheet(const RunShared &run, Comparison &comp, WorkbookWriter &book, const AnalysisList &Rows, int n)
{
    book.FreezePanes(QStringLiteral("O2"));
    if (n > 0)
        AddResultConditionalFormats(run, comp, book, Rows);
    else
        book.WriteText(2, 1, QStringLiteral("No segments were found for this chromosome."));
}

struct SaveOutcome {
    bool Saved = false;
    bool Reported = false;  // the user has been told why already
    QString Reason;
};

SaveOutcome WriteAndSaveWorkbook(const RunShared &run, Comparison &comp, const AnalysisList &Rows,
                                 const QString &FileName, const QString &sheetName, bool named)
{
    SaveOutcome outcome;
    WorkbookWriter book;
    ResultSheet sheet(run, comp, book);

    book.RenameSheet(sheetName);
    // The chromosome whose map the sheet shows: the first row's in a combined run, else chromosome 1.
    const int buildChr = named ? ChromosomeNumber(Rows.front().Chromosome) : 1;
    // A chromosome text that names none still gets a map of the usual width.
    const int lastBin = (buildChr >= 1 && buildChr <= ChromosomeCount) ? ChromosomeMbp[size_t(buildChr)]
                                                                       : MapLength - 1;
    const int lastMapCol = MapFirstColumn + lastBin;

    FormatColumns(book, sheet, lastMapCol);
    WriteHeaderRow(book, sheet, lastBin);
    SizeColumnA(run, book);
    SetColumnWidths(book, lastMapCol);
    const int n = WriteResultRows(run, comp, book, sheet, Rows);
    FinishSegmentSheet(run, comp, book, Rows, n);

    if (!run.CombineAll) {
        // The segment sheet is complete: written out now, its cells make room for the People sheet's.
        book.SealSheet();
        CreatePeoplePageOrFile(run, comp, book, QStringLiteral("Page"));
    }

    outcome.Reported = book.RowLimitExceeded();
    outcome.Saved = SaveResultWorkbook(comp, book, FileName, outcome.Reason);
    return outcome;
}

void LogBuildOutcome(Comparison &comp, const QString &FileName, const SaveOutcome &outcome, qint64 elapsed)
{
    if (outcome.Saved) {
        Log(comp.Log, QStringLiteral("Time taken to build this QVR result file: ") + FormatElapsed(elapsed));
    } else if (!outcome.Reported) {
        Log(comp.Log, QStringLiteral("Could not save the following QVR result file. It might have been open:"));
        Log(comp.Log, FileName);
        if (!outcome.Reason.isEmpty())
            Log(comp.Log, outcome.Reason);
    }
}

// Nothing is built that could not be saved; the pair paths still gather for the People workbook.
bool RefuseOversizedSheet(const RunShared &run, Comparison &comp, const AnalysisList &Rows, const QString &FileName,
                          const QString &sheetName)
{
    if (run.CombineAll)
        AddPairPaths(comp, Rows);
    ReportRowLimit(comp, FileName, WorkbookWriter::RowLimitMessage(sheetName, Rows.size() + 1));
    return false;
}

}  // namespace

bool BuildExcelFile(const RunShared &run, Comparison &comp, AnalysisList &Rows, const QString &FileName)
{
    QElapsedTimer timer;
    timer.start();
    SortResultRows(Rows);

    const bool named = run.CombineAll && !Rows.isEmpty();
    const QString sheetName = named ? QStringLiteral("Chr ") + Rows.front().Chromosome : QStringLiteral("Chr 1-23");
    // A combined run's chromosome 1 workbook starts the pair paths afresh.
    if (named && Rows.front().Chromosome == QLatin1String("1"))
        comp.PairPaths.clear();
    if (Rows.size() + 1 > SheetMaxRows)
        return RefuseOversizedSheet(run, comp, Rows, FileName, sheetName);

    const SaveOutcome outcome = WriteAndSaveWorkbook(run, comp, Rows, FileName, sheetName, named);
    LogBuildOutcome(comp, FileName, outcome, timer.elapsed());
    return outcome.Saved;
}
