/*
 * Writes DNA Painter CSV lines for the paternal and maternal path tables of a comparison.
 * WriteDNAPainterFile either covers all chromosomes in one call (chromosome 0) or is called per
 * chromosome. In that case it creates the writer on chromosome 1 and closes it on chromosome 23,
 * and the open writer and line count stay in the Comparison between calls. WriteSide turns each
 * run of bins that share a code prefix into one line.
 */
#include "output/dna_painter.h"

#include "analysis/path_bins.h"
#include "core/run_log.h"
#include "import/texts.h"
#include "output/colour_tables.h"
#include "core/run_parts.h"

#include <QFileInfo>

namespace {

bool BeginsWith(const QString &bin, const QString &code)
{
    return bin.size() >= code.size() && QStringView(bin).left(code.size()) == code;
}

// Each bin's code x marks a run of neighbouring bins whose codes begin with x. A run is written
// from its first bin, or from its last when its first bin holds a longer code. With bins "FMF",
// "FM", "MM", bin 0 writes FMF 0-1, bin 1 writes FM 0-2 from the run's end, and bin 2 writes MM
// 2-3.
void WriteSide(const RunShared &run, Comparison &comp, const QString &matchText, int c, const PathTable &table, const QString &side)
{
    const int last = ChromosomeMbp[c];
    for (int i = 0; i <= last; ++i) {
        const QString &x = table.at(c, i);
        if (x.size() < 2)
            continue;
        if (i == 0 || !BeginsWith(table.at(c, i - 1), x)) {
            int e = i;
            while (e + 1 <= last && BeginsWith(table.at(c, e + 1), x))
                ++e;
            WriteDNAPainterLine(comp, matchText, c, i, e + 1, x, side);
        }
        if (i == last || !BeginsWith(table.at(c, i + 1), x)) {
            int s = i;
            while (s - 1 >= 0 && BeginsWith(table.at(c, s - 1), x))
                --s;
            // When the run's first bin holds x itself, the forward pass from that bin has already
            // written this run.
            if (table.at(c, s) != x)
                WriteDNAPainterLine(comp, matchText, c, s, i + 1, x, side);
        }
    }
}

}  // namespace

QString DNAPainterMatchText(const RunShared &run, const Comparison &comp)
{
    QString text;
    if (run.CombineAll)
        text = run.TypeA + QLatin1Char(' ') + run.PersonAName + QStringLiteral(" and ") +
               Plural(int(run.PersonBNames.size()), QStringLiteral("person"), QStringLiteral("people"));
    else if (run.NoPersonB)
        text = run.TypeA + QLatin1Char(' ') + run.PersonAName + QStringLiteral(" (single matches only)");
    else
        text = run.TypeA + QLatin1Char(' ') + run.PersonAName + QStringLiteral(" vs ") + comp.PersonBName;
    // The fields are not quoted: a comma or quote in a name must not shift the columns.
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return text;
}

// Bins are 1 Mbp wide, so chromosome 3 with fromBin 10 and endBin 12 starts "3,10000000,12000000".
// The eleven fields follow the header, with cM, SNPs, Conf and Notes empty and the code as Group.
void WriteDNAPainterLine(Comparison &comp, const QString &matchText, int chr, int fromBin, int endBin,
                         const QString &code, const QString &side)
{
    if (!comp.DNAPainterWriter)
        return;
    const QString line = QString::number(chr) + QLatin1Char(',') + QString::number(qint64(fromBin) * 1000000) +
                         QLatin1Char(',') + QString::number(qint64(endBin) * 1000000) + QStringLiteral(",,,") +
                         matchText + QStringLiteral(",,") + code + QLatin1Char(',') + side + QStringLiteral(",,") +
                         DNAPainterColor(code);
    comp.DNAPainterWriter->WriteLine(line);
    ++comp.DNAPainterLineCount;
}

void WriteDNAPainterFile(const RunShared &run, Comparison &comp, const QString &fileName, int chromosome)
{
    // Only the single all-chromosome call or the call for chromosome 1 starts the file and resets
    // the count. Calls for later chromosomes add to the writer left open.
    if (chromosome == 0 || chromosome == 1) {
        comp.DNAPainterWriter = std::make_unique<TextWriter>(fileName);
        comp.DNAPainterWriter->WriteLine(QStringLiteral("Chr,Start,End,cM,SNPs,Match,Conf,Group,Side,Notes,Colour"));
        comp.DNAPainterLineCount = 0;
    }
    const QString matchText = DNAPainterMatchText(run, comp);
    const int first = chromosome == 0 ? 1 : chromosome;
    const int last = chromosome == 0 ? ChromosomeCount : chromosome;
    for (int c = first; c <= last; ++c) {
        WriteSide(run, comp, matchText, c, comp.PathF, QStringLiteral("paternal"));
        WriteSide(run, comp, matchText, c, comp.PathM, QStringLiteral("maternal"));
    }
    if ((chromosome == 0 || chromosome == 23) && comp.DNAPainterWriter) {
        const int lines = comp.DNAPainterLineCount;
        // Announced only once the file has really replaced the old one.
        if (CloseDNAPainterFile(comp)) {
            LogFileOnly(comp.Log, QString());
            LogFileOnly(comp.Log, Plural(lines, QStringLiteral("line"), QStringLiteral("s")) +
                                      QStringLiteral(" written to DNA Painter file:  ") + QFileInfo(fileName).fileName());
        }
        LogFileOnly(comp.Log, GrandparentsSummary(run, comp));
    }
}

// With no open writer this returns true. The writer is dropped either way, so a later call does
// nothing more.
bool CloseDNAPainterFile(Comparison &comp)
{
    if (!comp.DNAPainterWriter)
        return true;
    const bool written = comp.DNAPainterWriter->Close();
    if (!written) {
        const QString file = comp.DNAPainterWriter->FileName();
        const QString reason = comp.DNAPainterWriter->ErrorString();
        comp.UI().MessageBox(QStringLiteral("Could not save a DNA Painter file.\n") + reason, ApplicationTitleText,
                             MsgButtons::OK, MsgIcon::Warning);
        Log(comp.Log, QStringLiteral("*** Could not save the following DNA Painter file:"));
        Log(comp.Log, file);
        Log(comp.Log, reason);
        ++comp.CouldNotCreateCount;
    }
    comp.DNAPainterWriter.reset();
    return written;
}
