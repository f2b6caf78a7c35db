#pragma once
// Decisions over the painted bin tables: the vote that settles one bin, the side a range was
// triangulated on, the path the settled bins of a range share, and the path an inferred segment
// speaks against.

#include <QChar>
#include <QString>
#include <cstdint>

struct RunShared;
struct Comparison;

inline constexpr QChar SideBlank = u' ';

// Settles Path (a comma list of Side's codes) letter by letter by majority; NotCodes (a comma
// list, may be empty) vote against their last letter. Path ends as one code of at least two
// letters, or empty.
void VoteBinPath(QChar Side, QString &Path, const QString &NotCodes);

// 'F', 'M', 'U' (flags of both sides seen) or SideBlank (none) over the trimmed bins of the range.
QChar RegionSide(const Comparison &comp, int ChrNo, int32_t StartBp, int32_t EndBp);

// The longest common beginning (at least two letters) of Side's settled codes over the trimmed
// bins of the range, else Side alone; empty for a Side other than 'F' or 'M'.
QString RegionPath(const Comparison &comp, QChar Side, int ChrNo, int32_t StartBp, int32_t EndBp);

// The path that segments of Person B's side speak against, from the MRCAs of B and C; empty when
// none can be inferred. LenB is BMrca's length without a trailing "R".
QString InferPath(const QString &BMrca, const QString &CMrca, int LenB, bool BIsParent,
                  bool CIsParent);
