#pragma once
// The run's records in tests, built with designated initializers so that each value names the
// field it fills. TAnalysis and TPerson are built directly:
//   TAnalysis{.MatchName = "Cy", .Chromosome = "5", .ValidACStart = 1500000, .TGroup = "05F"}
// (a SparseText field takes a QString: .MRCA = u"FM"_s). The segments, whose fields have long
// names, have short builders:
//   Segment{.match = "Cy", .chr = "5", .start = 20000000, .end = 40000000, .cM = 30}

#include "core/records.h"

#include <optional>

// A segment of a match file: a TMatch.
struct Segment {
    QString tester, match, chr;
    int32_t start = 0, end = 0;
    double cM = 0.0;

    operator TMatch() const
    {
        return TMatch{
            .Name = tester,
            .MatchName = match,
            .Chromosome = chr,
            .StartLocation = start,
            .EndLocation = end,
            .Centimorgans = cM,
        };
    }
};

// A segment that Persons A and B share: a TMatchAB. Its child range is what the parent check
// left of it (0..0: rejected); the whole segment when not given.
struct ABSegment {
    QString chr;
    int32_t start = 0, end = 0;
    double cM = 0.0;
    std::optional<int32_t> childStart, childEnd;

    operator TMatchAB() const
    {
        return TMatchAB{
            .Chromosome = chr,
            .StartLocation = start,
            .EndLocation = end,
            .Centimorgans = cM,
            .ChildStartLocation = childStart.value_or(start),
            .ChildEndLocation = childEnd.value_or(end),
        };
    }
};

// A row triangulated over its whole valid A-C range.
inline TAnalysis Triangulated(TAnalysis row)
{
    row.TriStart = row.ValidACStart;
    row.TriEnd = row.ValidACEnd;
    return row;
}
