// Building the result workbook of a comparison with 100,000 result rows (segment columns, map,
// fills, conditional formats, People page) through BuildExcelFile, against libxlsxwriter writing
// the same cells with the same kinds of format directly, in constant-memory mode, in the same run.
// Prints both times, their ratio, the file sizes and the peak resident memory.

#include "bench_timing.h"
#include "import/numbers.h"
#include "output/colour_tables.h"
#include "output/result_workbook.h"
#include "run/run_state.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int RowCount = 100000;
constexpr int PeopleCount = 5000;

// ru_maxrss is the peak resident size of the process in kilobytes on Linux; it never falls, so
// each reading includes every earlier peak.
long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The seed is fixed at 11, so every run builds the same path tables, people and result rows.
void MakeComparison(RunState &state)
{
    std::mt19937 rng(11);
    const QStringList paths = {"FM", "FF", "FMF", "FMM", "MF", "MM", "MFM", "MMF"};
    // About two bins in three get a code: PathF takes one of the four codes that begin with F, and
    // PathM one of the four that begin with M.
    for (int c = 1; c <= ChromosomeCount; ++c)
        for (int b = 0; b <= ChromosomeMbp[c]; ++b)
            if (rng() % 3 != 0) {
                state.Current.PathF.at(c, b) = paths[int(rng() % 4)];
                state.Current.PathM.at(c, b) = paths[4 + int(rng() % 4)];
            }
    for (int p = 0; p < PeopleCount; ++p) {
        TPerson person;
        person.Name = QStringLiteral("Match %1 Surname").arg(p);
        // Every seventh person gets an MRCA made of a path and 'R': person 0 gets "FMR" and person
        // 7 gets "MMFR". All others have none.
        person.MRCA = p % 7 == 0 ? paths[p % 8] + QLatin1Char('R') : QString();
        // The cluster is the first two letters of the path, for example "FM" for "FMF".
        person.Cluster = paths[p % 8].left(2);
        person.ANSeg = 20;
        person.ACTot = 40.0 + p % 300;
        person.ACMax = 12.5;
        person.TriSeg = p % 5;
        person.BNSeg = p % 3;
        person.BCTot = 15.25;
        // Only chromosomes 1, 4, 7, and so on up to 22 (eight of them) get an ancestral path text.
        for (int c = 1; c <= ChromosomeCount; c += 3)
            person.ACChrAncPath[size_t(c)] = QStringLiteral("FM,fm,FM");
        state.Shared.People.insert(person.Name, person);
    }
    const QString statuses[] = {Status::FullTriangulation, Status::MissingAB, Status::MissingBC, Status::SingleAC,
                                Status::Inferred};
    state.Current.Analyses.reserve(RowCount);
    for (int i = 0; i < RowCount; ++i) {
        TAnalysis r;
        // Result rows fall on chromosomes 1 to 22 only.
        const int chr = 1 + int(rng() % 22);
        // The span leaves 40 Mbp below the table's end, so starts fall in [1,000,000, 1,000,000 +
        // span).
        const int32_t span = (ChromosomeMbp[chr] - 40) * 1000000;
        r.Chromosome = QString::number(chr);
        r.MatchName = QStringLiteral("Match %1 Surname").arg(int(rng() % PeopleCount));
        r.PersonB_Name = QStringLiteral("Person B");
        r.B_MRCA = QStringLiteral("FM");
        r.Status = statuses[i % 5];
        // The side cycles F, M, U, F as i runs through 0 to 3 modulo 4.
        const QChar side = QLatin1Char("FMUF"[i % 4]);
        const int32_t start = 1000000 + int32_t(rng() % uint32_t(span));
        const int32_t length = 3000000 + int32_t(rng() % 25000000);
        // Inferred rows (i % 5 == 4) get no AC range, so neither writer fills Person A's name or
        // columns 5 to 7 for them.
        if (r.Status != Status::Inferred) {
            r.ACStart = r.ValidACStart = start;
            r.ACEnd = r.ValidACEnd = start + length;
            r.AcM = 4.5 + (i % 200) / 10.0;
        }
        // Rows with i % 5 == 3 (the SingleAC status) get no BC range.
        if (i % 5 != 3) {
            r.BCStart = start + 500000;
            r.BCEnd = start + length + 2000000;
            r.BcM = 7.25;
        }
        // Rows with i % 5 == 0 (full triangulation) get an AB and a triangulated range lying 1 Mbp
        // inside each end of the AC range.
        if (i % 5 == 0) {
            r.ABStart = r.TriStart = start + 1000000;
            r.ABEnd = r.TriEnd = start + length - 1000000;
            r.ABcM = 6.5;
        }
        // The group is built from the bins of the range: chromosome 5, side F, start 12,345,678
        // and length 4,000,000 give firstBin 12, last bin 16 and "05F.012.016".
        const int firstBin = start / 1000000;
        r.TGroup = QStringLiteral("%1%2.%3.%4")
                       .arg(chr, 2, 10, QLatin1Char('0'))
                       .arg(side)
                       .arg(firstBin, 3, 10, QLatin1Char('0'))
                       .arg(firstBin + length / 1000000, 3, 10, QLatin1Char('0'));
        // U rows have no ancestral path; F rows get "FM" and M rows "MF".
        r.AncestPath = side == u'U' ? QString() : (side == u'F' ? QStringLiteral("FM") : QStringLiteral("MF"));
        state.Current.Analyses.append(r);
    }
    // The shuffle uses the same generator, so the row order is fixed but is not the order the rows
    // were made in.
    std::shuffle(state.Current.Analyses.begin(), state.Current.Analyses.end(), rng);
}

// The same cells written straight into libxlsxwriter: values, a fill format per filled cell,
// centred map cells, the four conditional formats and the People page.
qint64 WriteDirectly(const RunState &state, const AnalysisList &rows, const QString &file, double &seconds)
{
    // The time runs from creating the workbook to workbook_close, so it includes writing the file
    // and compressing it.
    const auto t = std::chrono::steady_clock::now();
    lxw_workbook_options options = {};
    // In constant-memory mode libxlsxwriter flushes each row once a later row is written, so rows
    // and cells must arrive in ascending order; this is why main passes this function the sorted
    // rows.
    options.constant_memory = LXW_TRUE;
    const QByteArray path = file.toUtf8();
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Chr 1-23");
    lxw_format *centred = workbook_add_format(wb);
    format_set_align(centred, LXW_ALIGN_CENTER);
    lxw_format *header = workbook_add_format(wb);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_font_size(header, 10);
    lxw_format *dark = workbook_add_format(wb);
    format_set_pattern(dark, LXW_PATTERN_SOLID);
    // Colours are given as 0xRRGGBB.
    format_set_fg_color(dark, 0xAAFFBF);
    lxw_format *light = workbook_add_format(wb);
    format_set_pattern(light, LXW_PATTERN_SOLID);
    format_set_fg_color(light, 0xEAFFEF);
    worksheet_set_zoom(ws, 70);
    // Freezes the header row and the first 14 columns (0 to 13).
    worksheet_freeze_panes(ws, 1, 14);
    worksheet_set_column(ws, 1, 2, 30, nullptr);
    worksheet_set_column(ws, 4, 4, 5, centred);
    // Columns 17 to 266 form the map, one 3.2-wide centred column for each of the 250 bins.
    worksheet_set_column(ws, 17, 17 + 249, 3.2, centred);

    lxw_conditional_format cf = {};
    cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
    cf.format = light;
    const int last = int(rows.size());
    // The seven formula rules cover column D (index 3) from the first data row to the last. Their
    // formulas name row 2 because Excel counts rows from 1, while libxlsxwriter's row index 1 is
    // the first data row.
    for (const char *formula : {"mid($D2,1,2)=\"FF\"", "mid($D2,1,2)=\"FM\"", "mid($D2,1,2)=\"MF\"",
                                "mid($D2,1,2)=\"MM\"", "mid($D2,1,1)=\"F\"", "mid($D2,1,1)=\"M\"",
                                "mid($D2,1,1)=\"R\""}) {
        cf.value_string = const_cast<char *>(formula);
        worksheet_conditional_format_range(ws, 1, 3, lxw_row_t(last), 3, &cf);
    }
    // This rule fires where a row's column M differs from the next row's, across columns 0 to 16.
    cf.value_string = const_cast<char *>("$M2<>$M3");
    worksheet_conditional_format_range(ws, 1, 0, lxw_row_t(last), 16, &cf);
    // Each call adds one more rule, so the whole map area carries this same rule 21 times.
    for (int i = 0; i < 21; ++i) {
        cf.value_string = const_cast<char *>("exact(R2, \"FM\")");
        worksheet_conditional_format_range(ws, 1, 17, lxw_row_t(last), 17 + 249, &cf);
    }

    const char *headers[] = {"NAME-A", "NAME-B, MRCA-B", "NAME-C, MRCA-C", "CLUSTER", "CHR", "START-AC",
                             "END-AC", "CM-AC", "START-BC", "END-BC", "CM-BC", "STATUS", "TRI GROUP",
                             "ANCEST PATH", "START-AB", "END-AB", "CM-AB"};
    // The 17 text headers are followed by the bin numbers 0 to 249 over the map columns.
    for (int c = 0; c < 17; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c], nullptr);
    for (int b = 0; b < 250; ++b)
        worksheet_write_number(ws, 0, lxw_col_t(17 + b), b, header);

    const QByteArray personA = state.Shared.PersonAName.toUtf8();
    lxw_row_t r = 0;
    for (const TAnalysis &row : rows) {
        // r is incremented before writing, so data starts at row 1 below the headers.
        ++r;
        auto text = [&](int col, const QString &s, lxw_format *f) {
            worksheet_write_string(ws, r, lxw_col_t(col), s.toUtf8().constData(), f);
        };
        // value() gives a default TPerson for a name that is not in People, so MRCA and cluster
        // are then empty.
        const TPerson person = state.Shared.People.value(row.MatchName);
        if (row.Status != Status::Inferred)
            worksheet_write_string(ws, r, 0, personA.constData(), nullptr);
        text(1, row.PersonB_Name + QStringLiteral(", ") + row.B_MRCA, light);
        text(2, row.MatchNamePrefix + row.MatchName + (person.MRCA.isEmpty() ? QString() : ", " + person.MRCA),
             person.MRCA.isEmpty() ? nullptr : light);
        text(3, person.Cluster, nullptr);
        worksheet_write_number(ws, r, 4, ParseInteger(row.Chromosome), centred);
        // Triangulated rows get the dark fill and all other rows the light one.
        lxw_format *fill = row.TriStart > 0 ? dark : light;
        // A start of zero means the range is absent and its three cells stay empty.
        if (row.ACStart != 0) {
            worksheet_write_number(ws, r, 5, row.ACStart, fill);
            worksheet_write_number(ws, r, 6, row.ACEnd, fill);
            worksheet_write_number(ws, r, 7, row.AcM, fill);
        }
        if (row.BCStart != 0) {
            worksheet_write_number(ws, r, 8, row.BCStart, light);
            worksheet_write_number(ws, r, 9, row.BCEnd, light);
            worksheet_write_number(ws, r, 10, row.BcM, light);
        }
        text(11, row.Status, fill);
        text(12, row.TGroup, fill);
        text(13, row.AncestPath, fill);
        if (row.ABStart != 0) {
            worksheet_write_number(ws, r, 14, row.ABStart, fill);
            worksheet_write_number(ws, r, 15, row.ABEnd, fill);
            worksheet_write_number(ws, r, 16, row.ABcM, fill);
        }
        const MapLine line = BuildMapLine(row);
        const int chr = ParseInteger(row.Chromosome);
        // Blank map letters write no cell. For F, f, M or m the cell shows the first two letters
        // of that bin's code from the side's table, lower-cased for a lower-case letter: 'f' with
        // "FMF" gives "fm". An empty code keeps the letter itself.
        for (int b = 0; b < MapLength; ++b) {
            const char letter = line[size_t(b)];
            if (letter == ' ')
                continue;
            QString s = QString(QLatin1Char(letter));
            if (letter == 'F' || letter == 'f' || letter == 'M' || letter == 'm') {
                const QString &code = (letter == 'F' || letter == 'f') ? state.Current.PathF.at(chr, b) : state.Current.PathM.at(chr, b);
                if (!code.isEmpty())
                    s = letter >= 'a' ? code.left(2).toLower() : code.left(2);
            }
            text(17 + b, s, centred);
        }
    }

    // The People sheet has 38 header cells and one row per person.
    lxw_worksheet *people = workbook_add_worksheet(wb, "People");
    worksheet_set_zoom(people, 70);
    worksheet_freeze_panes(people, 1, 3);
    r = 0;
    for (int c = 0; c < 38; ++c)
        worksheet_write_string(people, 0, lxw_col_t(c), "HEADER", nullptr);
    for (const TPerson &p : state.Shared.People) {
        ++r;
        worksheet_write_string(people, r, 0, personA.constData(), nullptr);
        worksheet_write_string(people, r, 1, p.Name.toUtf8().constData(), nullptr);
        if (!p.MRCA.isEmpty())
            worksheet_write_string(people, r, 2, p.MRCA.toString().toUtf8().constData(), nullptr);
        worksheet_write_string(people, r, 3, p.Cluster.toUtf8().constData(), nullptr);
        worksheet_write_string(people, r, 4, "Has Triangulations", nullptr);
        // Columns 5 to 14 repeat ACTot, ten numbers per person.
        for (int c = 5; c < 15; ++c)
            worksheet_write_number(people, r, lxw_col_t(c), p.ACTot, nullptr);
        // Chromosome c goes to column 14 + c, so chromosomes 1 to 23 fill columns 15 to 37, the
        // last of the 38.
        for (int c = 1; c <= 23; ++c)
            if (!p.ACChrAncPath[size_t(c)].isEmpty())
                worksheet_write_string(people, r, lxw_col_t(14 + c), "FM: FM,fm,FM", nullptr);
    }
    workbook_close(wb);
    seconds = Seconds(t);
    return QFileInfo(file).size();
}

// The parts of a workbook as plain bytes, read back from its zip.
std::vector<QByteArray> PartsOf(const QString &file)
{
    // The list is empty if the zip cannot be opened.
    std::vector<QByteArray> parts;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!z)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        // An entry that cannot be opened or stat'ed is left out of the parts.
        if (!f || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0)
            continue;
        // The buffer is sized from the entry's uncompressed size and then filled by zip_fread.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        parts.push_back(data);
    }
    zip_close(z);
    return parts;
}

// Deflating the same XML with zlib alone (raw deflate, as a zip holds it): the floor of any
// writer that produces these bytes at this level. Returns the compressed size.
qint64 DeflateParts(const std::vector<QByteArray> &parts, int level, double &seconds)
{
    const auto t = std::chrono::steady_clock::now();
    qint64 total = 0;
    // One 1 MiB output buffer is reused. Only the byte counts are kept, not the compressed data.
    std::vector<unsigned char> out(1 << 20);
    for (const QByteArray &part : parts) {
        z_stream zs{};
        // Window bits of -15 give raw deflate with no zlib header or checksum, the form a zip
        // entry stores.
        deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(part.constData()));
        zs.avail_in = uInt(part.size());
        int rc = Z_OK;
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            // With Z_FINISH, deflate returns Z_OK while it still has output to give and
            // Z_STREAM_END once the stream is complete. Each pass adds the bytes it put in the
            // buffer.
            rc = deflate(&zs, Z_FINISH);
            total += qint64(out.size() - zs.avail_out);
        } while (rc == Z_OK);
        deflateEnd(&zs);
    }
    seconds = Seconds(t);
    return total;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray keep = qgetenv("BENCH_OUT");  // a folder to keep the workbooks in
    RunState state;
    FillPathColors(state.Shared);
    state.Shared.PersonAName = QStringLiteral("Person A Name");
    state.Current.PersonBName = QStringLiteral("Person B");
    state.Shared.FatherName = state.Shared.MotherName = QStringLiteral("None");
    state.Current.MatchesAB.append(TMatchAB{});
    MakeComparison(state);

    // The direct writer gets a copy sorted with CompareAnalyses, since constant-memory mode needs
    // rows in their final order. BuildExcelFile gets the shuffled rows.
    AnalysisList sorted = state.Current.Analyses;
    std::sort(sorted.begin(), sorted.end(), [](const TAnalysis &a, const TAnalysis &b) { return CompareAnalyses(a, b) < 0; });
    // This peak covers the generated comparison and the sorted copy, before any workbook is built.
    const long before = PeakKb();
    // With the single argument "layer", one BuildExcelFile runs and the program exits 0 on success
    // and 1 on failure.
    if (argc == 2 && QByteArray(argv[1]) == "layer") {  // BuildExcelFile alone, for a profiler
        AnalysisList rows = state.Current.Analyses;
        return BuildExcelFile(state.Shared, state.Current, rows, dir.filePath("layer.xlsx")) ? 0 : 1;
    }

    // Each writer runs in two rounds and the shorter time is kept; the sizes come from the last
    // round.
    double direct = 1e9, layer = 1e9, once = 0;
    qint64 directSize = 0, layerSize = 0;
    for (int round = 0; round < 2; ++round) {
        directSize = WriteDirectly(state, sorted, dir.filePath("direct.xlsx"), once);
        direct = std::min(direct, once);

        // Each round builds from a fresh copy, so any change BuildExcelFile makes to its rows does
        // not reach the next round.
        AnalysisList rows = state.Current.Analyses;  // unsorted, as the analysis leaves them
        const auto t = std::chrono::steady_clock::now();
        if (!BuildExcelFile(state.Shared, state.Current, rows, dir.filePath("layer.xlsx"))) {
            std::fprintf(stderr, "BuildExcelFile failed\n");
            return 1;
        }
        layer = std::min(layer, Seconds(t));
        layerSize = QFileInfo(dir.filePath("layer.xlsx")).size();
    }
    // This peak includes both writers in both rounds.
    const long peak = PeakKb();
    // QFile::copy does not overwrite, so workbooks already in the BENCH_OUT folder stay as they
    // are.
    if (!keep.isEmpty()) {
        QFile::copy(dir.filePath("direct.xlsx"), QString::fromLocal8Bit(keep) + "/direct.xlsx");
        QFile::copy(dir.filePath("layer.xlsx"), QString::fromLocal8Bit(keep) + "/layer.xlsx");
    }

    std::printf("result workbook, %d rows, %d people (best of 2)\n", RowCount, PeopleCount);
    std::printf("  libxlsxwriter directly : %7.3f s  %9lld bytes\n", direct, (long long)directSize);
    std::printf("  BuildExcelFile         : %7.3f s  %9lld bytes\n", layer, (long long)layerSize);
    std::printf("  ratio                  : %7.2f x\n", layer / direct);
    // What the writer costs beyond compressing its own XML at the level it uses (1), and what
    // level 6 (zlib's default, libxlsxwriter's) would give in time and size.
    const std::vector<QByteArray> parts = PartsOf(dir.filePath("layer.xlsx"));
    // The parts' total uncompressed size.
    qint64 xmlBytes = 0;
    for (const QByteArray &p : parts)
        xmlBytes += p.size();
    double deflate6 = 1e9, deflate1 = 1e9, once6 = 0, once1 = 0;
    qint64 size6 = 0, size1 = 0;
    // Both levels run in two rounds over the same parts, and the shorter time of each is kept.
    for (int round = 0; round < 2; ++round) {
        size6 = DeflateParts(parts, 6, once6);
        size1 = DeflateParts(parts, 1, once1);
        deflate6 = std::min(deflate6, once6);
        deflate1 = std::min(deflate1, once1);
    }
    std::printf("  its XML                : %9lld bytes in %zu parts\n", (long long)xmlBytes, parts.size());
    std::printf("  deflating that XML, level 1 (as written): %7.3f s  %9lld bytes\n", deflate1, (long long)size1);
    // The size change is level 6 against level 1: 90 bytes against 100 prints -10%.
    std::printf("  deflating that XML, level 6             : %7.3f s  %9lld bytes (%+.0f%% size)\n", deflate6,
                (long long)size6, 100.0 * (double(size6) / double(size1) - 1));
    // BuildExcelFile's time over the time zlib alone needs to deflate its XML at level 1.
    std::printf("  BuildExcelFile / deflate level 1        : %7.2f x\n", layer / deflate1);
    std::printf("  peak resident memory   : %7.1f MB (%.1f MB before the builds)\n", peak / 1024.0,
                before / 1024.0);
    return 0;
}
