#pragma once
// The anchor-and-caret selection of the text widgets: byte offsets into the text, -1 for an
// end that is not set. Normalize moves an offset to the start of its character by the
// widget's own UTF-8 rules.

#include <algorithm>

namespace GLTextSelection {

// Both ends set and apart.
inline bool Exists(int Anchor, int Caret)
{
    return Anchor >= 0 && Caret >= 0 && Anchor != Caret;
}

template <typename Normalize>
void Range(int Anchor, int Caret, Normalize&& N, int& Start, int& End)
{
    Start = N(std::min(Anchor, Caret));
    End = N(std::max(Anchor, Caret));
}

// With Shift the anchor stays (or is set at the old caret) and the caret end moves;
// without, everything collapses at the new position.
template <typename Normalize>
void MoveCaret(int& CursorPos, int& Anchor, int& Caret, int NewCursor, bool ShiftMod, Normalize&& N)
{
    const int Index = N(NewCursor);
    if (ShiftMod) {
        if (Anchor < 0 || Caret < 0)
            Anchor = CursorPos;
        CursorPos = Caret = Index;
    } else {
        CursorPos = Anchor = Caret = Index;
    }
}

} // namespace GLTextSelection
