#pragma once
// Small record makers for the analysis tests.

#include "import/records.h"

#include <QString>
#include <cstdint>

inline TMatch Segment(const QString &matchName, const QString &chromosome, int32_t start, int32_t end)
{
    TMatch m;
    m.MatchName = matchName;
    m.Chromosome = chromosome;
    m.StartLocation = start;
    m.EndLocation = end;
    return m;
}

// An A-B segment whose checked child range is childStart..childEnd (0..0 = rejected).
inline TMatchAB SharedSegment(const QString &chromosome, int32_t start, int32_t end,
                              int32_t childStart, int32_t childEnd)
{
    TMatchAB s;
    s.Chromosome = chromosome;
    s.StartLocation = start;
    s.EndLocation = end;
    s.ChildStartLocation = childStart;
    s.ChildEndLocation = childEnd;
    return s;
}

inline TMatchAB SharedSegment(const QString &chromosome, int32_t start, int32_t end)
{
    return SharedSegment(chromosome, start, end, start, end);
}
