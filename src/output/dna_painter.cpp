#include "output/dna_painter.h"

#include "analysis/path_bins.h"
#include "import/shared_routines.h"
#include "output/colour_tables.h"
#include "run/run_state.h"

#include <QFileInfo>

namespace {

bool BeginsWith(const QString &bin, const QString &code)
{
    return bin.size() >= code.size() && QStringView(bin).left(code.size()) == code;
}

void WriteSide(RunState &state, const QString &matchText, int c, const PathTable &table, const QString &side)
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
            WriteDNAPainterLine(state, matchText, c, i, e + 1, x, side);
        }
        if (i == last || !BeginsWith(table.at(c, i + 1), x)) {
            int s = i;
            while (s - 1 >= 0 && BeginsWith(table.at(c, s - 1), x))
                --s;
            if (table.at(c, s) != x)
                WriteDNAPainterLine(state, matchText, c, s, i + 1, x, side);
        }
    }
}

}  // namespace

QString DNAPainterMatchText(const RunState &state)
{
    QString text;
    if (state.CombineAll)
        text = state.TypeA + QLatin1Char(' ') + state.PersonAName + QStringLiteral(" and ") +
               Plural(int(state.PersonBNames.size()), QStringLiteral("person"), QStringLiteral("people"));
    else if (state.NoPersonB)
        text = state.TypeA + QLatin1Char(' ') + state.PersonAName + QStringLiteral(" (single matches only)");
    else
        text = state.TypeA + QLatin1Char(' ') + state.PersonAName + QStringLiteral(" vs ") + state.PersonBName;
    // The fields are not quoted: a comma or quote in a name must not shift the columns.
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return text;
}

void WriteDNAPainterLine(RunState &state, const QString &matchText, int chr, int fromBin, int endBin,
                         const QString &code, const QString &side)
{
    if (!state.DNAPainterWriter)
        return;
    const QString line = QString::number(chr) + QLatin1Char(',') + QString::number(qint64(fromBin) * 1000000) +
                         QLatin1Char(',') + QString::number(qint64(endBin) * 1000000) + QStringLiteral(",,,") +
                         matchText + QStringLiteral(",,") + code + QLatin1Char(',') + side + QStringLiteral(",,") +
                         DNAPainterColor(code);
    state.DNAPainterWriter->WriteLine(line);
    ++state.DNAPainterLineCount;
}

void WriteDNAPainterFile(RunState &state, const QString &fileName, int chromosome)
{
    if (chromosome == 0 || chromosome == 1) {
        state.DNAPainterWriter = std::make_unique<TextWriter>(fileName);
        state.DNAPainterWriter->WriteLine(QStringLiteral("Chr,Start,End,cM,SNPs,Match,Conf,Group,Side,Notes,Colour"));
        state.DNAPainterLineCount = 0;
    }
    const QString matchText = DNAPainterMatchText(state);
    const int first = chromosome == 0 ? 1 : chromosome;
    const int last = chromosome == 0 ? ChromosomeCount : chromosome;
    for (int c = first; c <= last; ++c) {
        WriteSide(state, matchText, c, state.PathF, QStringLiteral("paternal"));
        WriteSide(state, matchText, c, state.PathM, QStringLiteral("maternal"));
    }
    if ((chromosome == 0 || chromosome == 23) && state.DNAPainterWriter) {
        const int lines = state.DNAPainterLineCount;
        // Announced only once the file has really replaced the old one.
        if (CloseDNAPainterFile(state)) {
            LogFileOnly(state, QString());
            LogFileOnly(state, Plural(lines, QStringLiteral("line"), QStringLiteral("s")) +
                                   QStringLiteral(" written to DNA Painter file:  ") + QFileInfo(fileName).fileName());
        }
        LogFileOnly(state, GrandparentsSummary(state));
    }
}

bool CloseDNAPainterFile(RunState &state)
{
    if (!state.DNAPainterWriter)
        return true;
    const bool written = state.DNAPainterWriter->Close();
    if (!written) {
        const QString file = state.DNAPainterWriter->FileName();
        const QString reason = state.DNAPainterWriter->ErrorString();
        state.UI().MessageBox(QStringLiteral("Could not save a DNA Painter file.\n") + reason, ApplicationTitleText,
                              MsgButtons::OK, MsgIcon::Warning);
        Log(state, QStringLiteral("*** Could not save the following DNA Painter file:"));
        Log(state, file);
        Log(state, reason);
        ++state.CouldNotCreateCount;
    }
    state.DNAPainterWriter.reset();
    return written;
}
