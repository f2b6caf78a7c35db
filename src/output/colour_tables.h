#pragma once
// The colours of ancestral-path codes: DNA Painter colour texts and spreadsheet fills.

#include "platform/workbook_writer.h"
#include "platform/control_state.h"

#include <QString>
#include <array>

struct RunShared;
struct Comparison;

// Entries of the fill colour table, in table order.
enum PathColorEntry {
    PathColorDefault,
    PathColorXB,
    PathColor_m,
    PathColorM,
    PathColor_f,
    PathColorF,
    PathColor_ru,
    PathColorRU,
    PathColor_ff,
    PathColorFF,
    PathColor_fm,
    PathColorFM,
    PathColor_mf,
    PathColorMF,
    PathColor_mm,
    PathColorMM,
    PathColorEntryCount
};

// The fill colours as 0xRRGGBB, in entry order.
const std::array<Color, PathColorEntryCount> &DefaultPathColors();
// Fills the run state's table, once when the main window is created.
void FillPathColors(RunShared &run);

// "#RRGGBB" for codes of the four grandparent families; empty for any other code.
QString DNAPainterColor(const QString &code);
PathColorEntry PathFillEntry(const QString &code);
Color PathFillColor(const RunShared &run, const QString &code);

// A conditional-format rule with the formula (written for cell A1) whose format sets only the
// fill, in the path colour of the code.
ConditionalRule MakeColorRule(const RunShared &run, const QString &formula, const QString &code);
// A copy of the run state's FillFormatTemplate with the path colour of the code as its fill. The
// caller registers it with the workbook.
CellFormat MakePathFormat(const RunShared &run, const Comparison &comp, const QString &code);
