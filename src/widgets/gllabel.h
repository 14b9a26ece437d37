#pragma once
// GLLabel: static text of one or more lines, optionally wrapped at spaces, aligned in a
// 3 x 3 grid (left, centre, right; top, middle, bottom), over an optional background and
// inside an optional border. Takes no input and keeps no saved state.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"

class GLColor;

class GLLabel : public GLChildWindow
{
public:
    enum TextAlign : std::int32_t
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
    };
    enum VerticalTextAlign : std::int32_t
    {
        VerticalAlignCenter = 0,
        VerticalAlignTop = 1,
        VerticalAlignBottom = 2,
    };

    GLLabel();
    explicit GLLabel(int iChildWindowID);
    ~GLLabel() override;

    // Colours and the text "Label".
    bool Init() override;
    void Destroy() override;

    // Records the rectangle as passed (without the deltas).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    void MouseProcessing() override {}

    // The text size drawn in a label HeightPx high.
    int TextPxFor(double HeightPx) const;
    // The lines Text takes in a label WidthPx wide with cells CellWidthPx wide (wrapped when
    // bWrapText), before MaxVisibleLines.
    std::vector<std::string> LinesFor(const std::string& Text, double WidthPx, int CellWidthPx) const;
    // Shows Text in at most MostLines lines (LinesFor): whole where it fits; else the Names
    // in it (each found after the one before; one not found is left alone) lose their middle,
    // the longest first and no more than it takes, down to kLeastNameCells; only what then
    // still does not fit is cut at its end, the last line shown ending in a mark. Sets sText
    // and MaxVisibleLines (the lines shown, at least 1) and returns the lines shown.
    int FitText(const std::string& Text, const std::vector<std::string>& Names, double WidthPx, int CellWidthPx,
                int MostLines);
    // The fewest cells FitText cuts a name to: its first letter, the mark and an extension.
    static constexpr int kLeastNameCells = 8;

    // ---- Fields --------------------------------------------------------------------------
    // "\n" separates lines.
    std::string sText;
    // Owned; from Init to Destroy.
    GLColor* pTextColor = nullptr;
    GLColor* pBackgroundColor = nullptr;
    // Border when not focused; a focused label takes the theme's focus colour.
    GLColor* pBorderColor = nullptr;
    bool bHasBackground = false;
    bool bHasBorder = false;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 8.0;
    // Text size in pixels; 0 or less follows the height.
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    bool bWrapText = false;
    // A line wider than the label less its padding ends in "..." (cut on a character
    // boundary) instead of running into the clip.
    bool bElideLines = false;
    // 0 or less: as many as fit.
    int MaxVisibleLines = 0;
    TextAlign Alignment = AlignLeft;
    VerticalTextAlign VerticalAlignment = VerticalAlignCenter;
};
