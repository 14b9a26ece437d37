/*
 * Turns status and title text into pieces that fit a width measured in text cells. JoinStatusGroup
 * builds on SplitWindowStatusLines, while the other functions stand alone and keep no state
 * between calls. Widths are counted in cells but cuts are byte offsets into the string, so the two
 * must not be mixed: GLUtf8 converts between them.
 */
#include "ui/glwindow_text_fit.h"

#include <algorithm>
#include <cmath>

#include "ui/glutf8.h"

namespace GLWindowTextFit {

std::vector<std::string> SplitWindowStatusLines(const std::string& Text)
{
    // "a\nb\nc\nd" gives a, b, c: the loop ends at the third line and d is never read. "a\n" gives
    // "a" and "", because substr at the very end of the text is valid and empty.
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (Lines.size() < kMaxStatusLines) {
        const size_t End = Text.find('\n', Start);
        if (End == std::string::npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

int FitTitleFontPx(const std::string& Title, int TitleBarFontPx, double BarHeightPx, double AvailPx,
                   const CellMetric& CellWidth, const CellMetric& CellHeight)
{
    int Size = std::clamp(TitleBarFontPx, 8, 256);
    // Measured once, since the number of cells does not depend on the font size.
    const double Cells = GLUtf8::DisplayWidth(Title);
    while (Size > 8) {
        const int CellH = std::max(1, CellHeight(Size));
        const int CellW = std::max(1, CellWidth(Size));
        if (CellH <= 0.82 * BarHeightPx && CellW * Cells <= AvailPx)
            break;
        --Size;
    }
    return Size;
}

int StatusLineMaxCells(double Width, double CellW)
{
    double Cells = Width > 0.0 ? std::floor(Width / std::max(CellW, 1e-9)) : 0.0;
    // NaN and absurd widths: the 4-cell floor, or a bound no line reaches.
    if (!(Cells >= 0.0))
        Cells = 0.0;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // Width 1.0 with CellW 0.03 gives 33; Width 0.05 gives 1, raised to 4.
    return int(std::clamp(Cells, 4.0, 1e9));
}

std::string JoinStatusGroup(const std::vector<std::string>& Texts, int MaxCells)
{
    if (Texts.empty())
        return std::string();
    std::string Joined;
    for (size_t Index = 0; Index < Texts.size(); ++Index) {
        if (Index > 0)
            Joined += " | ";
        Joined += Texts[Index];
    }
    MaxCells = std::max(MaxCells, 4);
    std::string Result;
    // Split after joining, so a line feed inside one text breaks the whole group: "a\nb" and "c"
    // become the lines "a" and "b | c".
    const std::vector<std::string> Lines = SplitWindowStatusLines(Joined);
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
        if (Index > 0)
            Result += '\n';
        // Above 2 columns TruncateToWidth keeps MaxCells - 3 cells and appends "...".
        Result += GLUtf8::DisplayWidth(Lines[Index]) > MaxCells ? GLUtf8::TruncateToWidth(Lines[Index], MaxCells, true)
                                                               : Lines[Index];
    }
    return Result;
}

std::vector<std::string> WrapStatusLine(const std::string& Text, int MaxCells, size_t MaxLines)
{
    MaxCells = std::max(MaxCells, 4);
    // With 0 the equality test for the last line would never hold, and the number of lines would
    // be unlimited.
    MaxLines = std::max<size_t>(MaxLines, 1);
    std::vector<std::string> Lines;
    size_t Start = 0;
    // The second condition lets an empty text through once, giving one empty line.
    while (Start < Text.size() || Lines.empty()) {
        const std::string Rest = Text.substr(Start);
        if (GLUtf8::DisplayWidth(Rest) <= MaxCells) {
            Lines.push_back(Rest);
            break;
        }
        if (Lines.size() + 1 == MaxLines) {
            Lines.push_back(GLUtf8::TruncateToWidth(Rest, MaxCells, true));
            break;
        }
        // The fitting prefix (one character at least), then back to its last space.
        const size_t Fit = std::max<size_t>(size_t(GLUtf8::PrefixEnd(Rest, MaxCells)),
                                             size_t(GLUtf8::NextCharIndex(Rest, 0)));
        size_t Cut = Fit, Next = Fit;
        // The search includes the byte at Fit, so a word ending exactly at the edge stays whole.
        // "alpha beta gamma" at 10 cells has Fit 10, a space there, and breaks into "alpha beta"
        // and "gamma".
        if (const size_t Space = Rest.rfind(' ', Fit); Space != std::string::npos) {
            size_t End = Space;
            while (End > 0 && Rest[End - 1] == ' ')
                --End;
            // A long word (a name, a path: over a quarter of the line and over 12 cells) that
            // the line cannot end with is cut where the line ends rather than moved whole,
            // which would leave a gap.
            const size_t WordEnd = std::min(Rest.find(' ', Space + 1), Rest.size());
            const std::string Word = Rest.substr(Space + 1, WordEnd - Space - 1);
            const int WordCells = GLUtf8::DisplayWidth(Word);
            // At 40 cells a 13-cell word counts as long (52 > 40); at 60 cells it takes 16.
            const bool bLongWord = Space < Fit && 4 * WordCells > MaxCells && WordCells > 12;
            // End is 0 when nothing but spaces precedes the break; the cut then stays at Fit, so
            // no empty line is made and Start still advances.
            if (End > 0 && !bLongWord)
                Cut = End, Next = Space;
        }
        while (Cut > 1 && Rest[Cut - 1] == ' ')
            --Cut;
        Lines.push_back(Rest.substr(0, Cut));
        Start += Next;
        // Skipping to the end of the text here ends the loop, so trailing spaces add no empty
        // line.
        while (Start < Text.size() && Text[Start] == ' ')
            ++Start;
    }
    return Lines;
}

std::vector<std::string> SplitStatusParts(const std::string& Text, std::string_view Separator)
{
    std::vector<std::string> Parts;
    // At least 1, so that an empty separator, which makes the whole text one part, still moves
    // Start past the end.
    const size_t Step = std::max<size_t>(1, Separator.size());
    size_t Start = 0;
    while (Start <= Text.size()) {
        const size_t Bar = Separator.empty() ? Text.size() : std::min(Text.find(Separator, Start), Text.size());
        const std::string Part = Text.substr(Start, Bar - Start);
        Start = Bar + Step;
        const size_t First = Part.find_first_not_of(" \t");
        if (First != std::string::npos)
            Parts.push_back(Part.substr(First, Part.find_last_not_of(" \t") + 1 - First));
    }
    return Parts;
}

} // namespace GLWindowTextFit
