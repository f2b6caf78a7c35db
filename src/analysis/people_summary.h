#pragma once
// Per-person figures for the People sheet from the result rows: triangulated and inferred counts,
// the path codes per chromosome, and one cluster code per person.

#include <QString>

struct RunShared;
struct Comparison;

namespace SummaryMode {
inline const QString Individual = QStringLiteral("Individual");  // the rows of Analyses
inline const QString Multiple = QStringLiteral("Multiple");      // the rows of AnalysisByChr[1..23]
}  // namespace SummaryMode

// Replaces a comma list of path codes by one consensus code: the side by majority (upper case
// before lower case), then extended letter by letter by majority of the codes that agree so far.
void ConsensusPath(QString &Codes);

// Rewrites TriSeg, InfSeg, ACChrAncPath and Cluster of every person of People and sets
// ClusterCount. In mode Multiple, adjacent rows of one A-C segment (same person and ACStart, seen
// through several Person Bs) count once.
void SummarizePeople(Comparison &comp, const QString &Mode);
