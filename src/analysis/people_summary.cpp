/*
 * Builds, for each person in People, the counts of triangulated and inferred rows, per-chromosome
 * lists of path codes drawn from the rows, and a Cluster code voted from those lists.
 * SummarizePeople fills the lists in one pass over Analyses, or chromosome by chromosome over
 * AnalysisByChr in multiple mode. It then reduces each person's joined lists with ConsensusPath,
 * unless the MRCA already ends in R.
 */
#include "analysis/people_summary.h"

#include "analysis/path_bins.h"
#include "core/run_parts.h"
#include "import/chromosomes.h"
#include "import/texts.h"

#include <QVarLengthArray>

namespace {

using CodeViews = QVarLengthArray<QStringView, 32>;

// Letters A-Z only, as the summary's lower-casing and upper-casing do.
QString AsciiLower(QString s)
{
    for (QChar &c : s) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

QString AsciiUpper(QString s)
{
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return s;
}

// Upper-case (triangulated) counts decide first: F against M, and a tie with both above zero goes
// to the lower-case counts, else to U. Without F or M, lower-case f against m decides, with a tie
// above zero giving u; then U, u, X and x in that order, and u when nothing counts.
QChar FirstLetter(int F, int M, int U, int X, int f, int m, int u, int x)
{
    if (F > M)
        return u'F';
    if (M > F)
        return u'M';
    if (F > 0) {
        if (f > m)
            return u'F';
        if (m > f)
            return u'M';
        return u'U';
    }
    if (f > m)
        return u'f';
    if (m > f)
        return u'm';
    if (f > 0)
        return u'u';
    if (U > 0)
        return u'U';
    if (u > 0)
        return u'u';
    if (X > 0)
        return u'X';
    if (x > 0)
        return u'x';
    return u'u';
}

// An empty list takes the code as it is; an empty code is never appended after a comma.
void AppendCode(QString &list, const QString &code)
{
    if (list.isEmpty())
        list = code;
    else if (!code.isEmpty())
        list += u',' + code;
}

}  // namespace

void ConsensusPath(QString &Codes)
{
    if (Codes.isEmpty())
        return;
    const QString text = Codes;  // the views below point into this copy
    CodeViews codes;
    // Blanks separate as commas do; empty entries count for nothing.
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u',' || text[i] == u' ') {
            if (i > from)
                codes.append(QStringView(text).mid(from, i - from));
            from = i + 1;
        }
    }

    // Only the first letter of each code votes; other letters, such as the i of inferred rows,
    // count for nothing.
    int F = 0, M = 0, U = 0, X = 0, f = 0, m = 0, u = 0, x = 0;
    for (QStringView code : codes) {
        switch (code[0].unicode()) {
        case 'F': ++F; break;
        case 'M': ++M; break;
        case 'U': ++U; break;
        case 'X': ++X; break;
        case 'f': ++f; break;
        case 'm': ++m; break;
        case 'u': ++u; break;
        case 'x': ++x; break;
        default: break;
        }
    }

    const QChar first = FirstLetter(F, M, U, X, f, m, u, x);
    QString consensus(first);
    QChar up, down;
    if (first == u'F' || first == u'M') {
        up = u'F';
        down = u'M';
    } else if (first == u'f' || first == u'm') {
        up = u'f';
        down = u'm';
    }
    // Deepens the consensus one letter per round: codes not starting with it drop out, the rest
    // vote their next letter (up +1, down -1), and a zero sum from a tie or no longer codes ends
    // it. For FM, FMF, FF: F, then M, M, F gives FM, then F gives FMF, then nothing is longer and
    // FMF stays.
    if (!up.isNull()) {
        for (qsizetype d = 1;; ++d) {
            qsizetype kept = 0;
            int sum = 0;
            for (QStringView code : codes) {
                if (!code.startsWith(consensus))
                    continue;
                codes[kept++] = code;
                if (code.size() > d) {
                    if (code[d] == up)
                        ++sum;
                    else if (code[d] == down)
                        --sum;
                }
            }
            codes.resize(kept);
            if (sum == 0)
                break;
            consensus += sum > 0 ? up : down;
        }
    }
    // When every entry was empty, no code counts and the result is u.
    Codes = consensus;
}

void SummarizePeople(Comparison &comp, const QString &Mode)
{
    for (TPerson &p : comp.People) {
        p.TriSeg = 0;
        p.InfSeg = 0;
        p.ACChrAncPath.clear();
    }

    const bool multiple = Mode == SummaryMode::Multiple;
    // The People lookup is redone only when the row's name differs from the last one looked up.
    const auto pass = [&](const AnalysisList &rows, int fixedChromosome) {
        auto current = comp.People.end();
        const QString *currentName = nullptr;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TAnalysis &row = rows[i];
            if (row.Status == Status::SmallInferred)
                continue;
            if (!currentName || *currentName != row.MatchName) {
                currentName = &row.MatchName;
                current = comp.People.find(row.MatchName);
            }
            if (current == comp.People.end())
                continue;  // a row of nobody in People adds to nobody
            const int c = fixedChromosome > 0 ? fixedChromosome : ChromosomeNumber(row.Chromosome);
            if (c == 0)
                continue;
            TPerson &person = *current;
            if (row.Status == Status::Inferred) {
                AppendCode(person.ACChrAncPath[c], QStringLiteral("i"));
                ++person.InfSeg;
                continue;
            }
            if (multiple && i > 0 && rows[i - 1].MatchName == row.MatchName && rows[i - 1].ACStart == row.ACStart)
                continue;  // the same A-C segment seen through another Person B
            // The third letter of TGroup is the row's side. A U side gives U or u in place of
            // field 1 of AncestPath, upper-case when the row is triangulated (TriStart non-zero),
            // lower-case otherwise.
            const QChar side = row.TGroup.size() >= 3 ? row.TGroup[2] : QChar();
            QString code;
            if (row.TriStart != 0) {
                ++person.TriSeg;
                code = side == u'U' ? QStringLiteral("U") : ExtractField(row.AncestPath, u' ', 1);
            } else {
                code = side == u'U' ? QStringLiteral("u") : AsciiLower(ExtractField(row.AncestPath, u' ', 1));
            }
            AppendCode(person.ACChrAncPath[c], code);
        }
    };
    if (multiple) {
        for (int c = 1; c <= ChromosomeCount; ++c)
            pass(comp.AnalysisByChr[c], c);
    } else {
        pass(comp.Analyses, 0);
    }

    comp.ClusterCount = 0;
    for (TPerson &p : comp.People) {
        const QString &mrca = p.MRCA;
        // An MRCA ending in R sets the cluster directly, without the last R unless it is R alone,
        // and is always counted.
        if (!mrca.isEmpty() && mrca.endsWith(u'R')) {
            p.Cluster = mrca == u"R" ? mrca : mrca.chopped(1);
            ++comp.ClusterCount;
            continue;
        }
        QString joined;
        const ChrTexts &paths = p.ACChrAncPath;  // reading must not allocate a person's texts
        for (int c = 1; c <= ChromosomeCount; ++c) {
            if (!paths[c].isEmpty()) {
                if (!joined.isEmpty())
                    joined += u',';
                joined += paths[c];
            }
        }
        ConsensusPath(joined);
        // No codes at all gives X; X and U clusters are not counted.
        p.Cluster = joined.isEmpty() ? QStringLiteral("X") : AsciiUpper(joined);
        if (p.Cluster != u"X" && p.Cluster != u"U")
            ++comp.ClusterCount;
    }
}
