#pragma once
// The result workbook of one comparison (or of one chromosome of a combined run): 17 segment
// columns, a map of one column per million base pairs, fills, conditional formats and, unless the
// run is combined, the People sheet.

#include "core/records.h"

#include <QString>
#include <array>

struct RunShared;
struct Comparison;
class WorkbookWriter;

// The sort order of result rows: group key, A-C (else B-C) start and end, match name, status,
// triangulated range, B-C range, Person B. Negative when left sorts first.
int CompareAnalyses(const TAnalysis &Left, const TAnalysis &Right);

// Sorts result rows in place by CompareAnalyses, as BuildExcelFile does.
void SortResultRows(AnalysisList &Rows);
// What a combined run's chromosome workbook adds to the pair paths from its rows, sorted (the
// People workbook's columns per Person B).
void AddPairPaths(Comparison &comp, const AnalysisList &SortedRows);

// Sorts Rows in place, writes the workbook and saves it under FileName (replacing an existing
// file only once the new one is complete). True when saved; on failure the user is told and the
// log says which file. Logs the time taken.
bool BuildExcelFile(const RunShared &run, Comparison &comp, AnalysisList &Rows, const QString &FileName);

// --- The map
constexpr int MapFirstColumn = 18;  // column R holds bin 0
constexpr int MapLength = BinsPerChromosome;

// One letter per bin 0..249; blank where the row marks nothing.
using MapLine = std::array<char, MapLength>;

// Letter over the bins of StartBp..EndBp (both included); bins past 249 are dropped.
void MarkMbRange(MapLine &line, char Letter, int32_t StartBp, int32_t EndBp);
MapLine BuildMapLine(const TAnalysis &row);
