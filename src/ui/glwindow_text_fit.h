#pragma once
// GLWindowTextFit: sizing, cutting and wrapping of the window's title and status-bar text. Text is
// measured on the grid of text cells (GLUtf8::DisplayWidth) and cut only at character
// boundaries, so a non-ASCII title is sized by what it shows and a cut line of valid UTF-8
// stays valid. Pure functions: glwindow_render.cpp draws with what they return.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace GLWindowTextFit {

// Cell size in pixels at a font pixel size (TTF::GetCellWidth / GetCellHeight).
using CellMetric = std::function<int(int PixelHeight)>;

// Status lines shown at most; further lines are dropped.
inline constexpr size_t kMaxStatusLines = 3;

// Cut at every line feed, empty lines kept; an empty text is one empty line; at most the
// first kMaxStatusLines lines.
std::vector<std::string> SplitWindowStatusLines(const std::string& Text);

// The title's font size: TitleBarFontPx clamped to 8..256. Above 8 it steps down by one
// until a cell is at most 0.82 x BarHeightPx high and the title's cells fit AvailPx; 8 is
// taken without a test. Costs one cell query per size tried (each may build a font bucket).
int FitTitleFontPx(const std::string& Title, int TitleBarFontPx, double BarHeightPx, double AvailPx,
                   const CellMetric& CellWidth, const CellMetric& CellHeight);

// Cells a status line may take in Width (NDC) with cells CellW (NDC) wide: at least 4.
int StatusLineMaxCells(double Width, double CellW);

// One status-bar group: Texts joined with " | ", split into lines, every line wider than
// MaxCells cut to at most MaxCells - 3 cells followed by "...", lines joined by line feeds.
// No texts give an empty text.
std::string JoinStatusGroup(const std::vector<std::string>& Texts, int MaxCells);

// One line of status text broken into lines of at most MaxCells cells (at least 4): before
// the last space that lets a line fit, the spaces at the break dropped; a word wider than a
// quarter of a line and than 12 cells (a name, a path) that does not fit there is cut at the
// last character boundary that fits instead, and goes on at the start of the next line. With
// more than MaxLines (at least 1) lines, the last one kept ends in "..." cut at its end.
std::vector<std::string> WrapStatusLine(const std::string& Text, int MaxCells, size_t MaxLines);

// The parts of a one-line Text between its separators ("|" unless told), trimmed, empty ones
// left out.
std::vector<std::string> SplitStatusParts(const std::string& Text, std::string_view Separator = "|");

} // namespace GLWindowTextFit
