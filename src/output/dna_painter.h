#pragma once
// The DNA Painter CSV file: one line per run of 1-Mb bins that carry the same path code.

#include <QString>

struct RunShared;
struct Comparison;

// Chromosome 0 writes the whole file in one call; 1..23 one chromosome per call, the file opened
// at 1 and closed at 23.
void WriteDNAPainterFile(const RunShared &run, Comparison &comp, const QString &fileName, int chromosome);
void WriteDNAPainterLine(Comparison &comp, const QString &matchText, int chr, int fromBin, int endBin,
                         const QString &code, const QString &side);
// Finishes the open file (also one that a stopped run left open); a file that could not be
// written is reported with its reason, counted, and false is returned.
bool CloseDNAPainterFile(Comparison &comp);
QString DNAPainterMatchText(const RunShared &run, const Comparison &comp);
