#pragma once
// The run's records in tests are built with designated initializers, so that each value names the
// field it fills:
//   TMatch{.MatchName = "Cy", .Chromosome = "5", .StartLocation = 20000000, .EndLocation = 40000000, .Centimorgans = 30}
// A SparseText field takes a QString (.MRCA = u"FM"_s). The fields that follow from others are
// filled here.

#include "import/records.h"

// An A-B segment that the parent check left whole: its child range is the segment itself.
inline TMatchAB LeftWhole(TMatchAB segment)
{
    segment.ChildStartLocation = segment.StartLocation;
    segment.ChildEndLocation = segment.EndLocation;
    return segment;
}

// A row triangulated over its whole valid A-C range.
inline TAnalysis Triangulated(TAnalysis row)
{
    row.TriStart = row.ValidACStart;
    row.TriEnd = row.ValidACEnd;
    return row;
}
