#pragma once
// The DNA Painter CSV file: one line per run of 1-Mb bins that carry the same path code.

#include <QString>

struct RunState;

// Chromosome 0 writes the whole file in one call; 1..23 one chromosome per call, the file opened
// at 1 and closed at 23.
void WriteDNAPainterFile(RunState &state, const QString &fileName, int chromosome);
void WriteDNAPainterLine(RunState &state, const QString &matchText, int chr, int fromBin, int endBin,
                         const QString &code, const QString &side);
// Finishes the open file (also one that a stopped run left open); a file that could not be
// written is reported with its reason, counted, and false is returned.
bool CloseDNAPainterFile(RunState &state);
QString DNAPainterMatchText(const RunState &state);
