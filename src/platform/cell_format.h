#pragma once
// CellFormat: the look of a cell as a plain value (font size, horizontal alignment, fill, border
// sides). Workbooks register these values and hand out small indexes; equal values share one index.

#include <cstddef>
#include <cstdint>

enum class HorizontalAlign : uint8_t { General,
                                       Left,
                                       Center,
                                       Right };
enum class FillPattern : uint8_t { None,
                                   Solid };
enum class BorderStyle : uint8_t { None,
                                   Thin,
                                   Thick };

// An opaque colour 0xRRGGBB, or ColorAutomatic for the spreadsheet's own choice.
using RgbColor = uint32_t;
constexpr RgbColor ColorAutomatic = 0xFF000000u;

struct CellFormat {
    double FontSize = 11;  // points; 11 is the workbook's default font
    HorizontalAlign Align = HorizontalAlign::General;
    FillPattern Pattern = FillPattern::None;
    // The colour a solid fill shows. In a cell format the file stores it as the pattern
    // (foreground) colour, in a conditional rule as the background colour; the writer does that.
    RgbColor FillColor = ColorAutomatic;
    BorderStyle Left = BorderStyle::None;
    BorderStyle Right = BorderStyle::None;
    BorderStyle Top = BorderStyle::None;
    BorderStyle Bottom = BorderStyle::None;
    // Border lines are drawn in the automatic colour.

    bool operator==(const CellFormat &) const = default;

    // Small conveniences for the usual edits of a copy.
    CellFormat WithSolidFill(RgbColor color) const
    {
        CellFormat f = *this;
        f.Pattern = FillPattern::Solid;
        f.FillColor = color;
        return f;
    }
    CellFormat WithAlign(HorizontalAlign align) const
    {
        CellFormat f = *this;
        f.Align = align;
        return f;
    }
};

struct CellFormatHash {
    size_t operator()(const CellFormat &f) const;
};
