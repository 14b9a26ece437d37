#pragma once
// Private to GLTextArea's modules: its UTF-8 rules, the inline colour-token grammar and the
// visible-text projection. Kept apart from GLUtf8 on purpose: here a prefix cut keeps stray
// continuation bytes (only a broken or unfinished sequence ends it), and a byte that starts
// no complete sequence measures as the code point of its own value.

#include <cstdint>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glutf8.h"

namespace GLTextAreaText {

inline unsigned char ByteAt(const std::string& Text, int Index)
{
    return static_cast<unsigned char>(Text[static_cast<size_t>(Index)]);
}

inline bool IsUtf8Continuation(unsigned char Byte)
{
    return (Byte & 0xC0) == 0x80;
}

// Bytes a lead byte announces; a continuation byte or 0xF8..0xFF is a unit of one byte.
inline int Utf8SequenceLength(unsigned char First)
{
    if (First < 0x80)
        return 1;
    if ((First & 0xE0) == 0xC0)
        return 2;
    if ((First & 0xF0) == 0xE0)
        return 3;
    if ((First & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The index after the unit at Index: a whole sequence when it lies before End and is
// complete, otherwise one byte. At or beyond End the result is End.
inline int NextUtf8Index(const std::string& Text, int Index, int End)
{
    if (Index < 0)
        Index = 0;
    if (Index >= End)
        return End;
    const int Length = Utf8SequenceLength(ByteAt(Text, Index));
    if (Length == 1 || Index + Length > End)
        return Index + 1;
    for (int k = 1; k < Length; ++k)
        if (!IsUtf8Continuation(ByteAt(Text, Index + k)))
            return Index + 1;
    return Index + Length;
}

inline std::uint32_t DecodeUtf8Codepoint(const std::string& Text, int Index, int End)
{
    if (Index < 0)
        Index = 0;
    const int Next = NextUtf8Index(Text, Index, End);
    const int Step = Next - Index;
    if (Step <= 0)
        return '?';
    const unsigned char Lead = ByteAt(Text, Index);
    if (Step == 1)
        return Lead;
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    std::uint32_t Codepoint = Lead & kLeadMask[Step];
    for (int k = 1; k < Step; ++k)
        Codepoint = (Codepoint << 6) | (ByteAt(Text, Index + k) & 0x3Fu);
    return Codepoint;
}

// The longest prefix within End (and the text) that cuts no sequence: stray single bytes
// stay in it, the first broken or unfinished sequence ends it.
inline int ValidUtf8PrefixLength(const std::string& Text, int End)
{
    const int Size = static_cast<int>(Text.size());
    const int Limit = End < 0 ? 0 : (End > Size ? Size : End);
    int Index = 0;
    while (Index < Limit) {
        const int Length = Utf8SequenceLength(ByteAt(Text, Index));
        if (Length > 1) {
            if (Index + Length > Limit)
                break;
            bool bComplete = true;
            for (int k = 1; k < Length; ++k)
                bComplete = bComplete && IsUtf8Continuation(ByteAt(Text, Index + k));
            if (!bComplete)
                break;
        }
        Index += Length;
    }
    return Index;
}

// The start of the unit holding the byte at Index, Index clamped to 0..size. A continuation
// byte that no complete sequence before it covers is a unit of its own, so a walk over
// stray bytes never stalls.
inline int NormalizeUtf8Index(const std::string& Text, int Index)
{
    const int Size = static_cast<int>(Text.size());
    if (Index <= 0)
        return 0;
    if (Index >= Size)
        return Size;
    for (int k = Index; k >= 0 && k >= Index - 3; --k) {
        if (IsUtf8Continuation(ByteAt(Text, k)))
            continue;
        return NextUtf8Index(Text, k, Size) > Index ? k : Index;
    }
    return Index;
}

// 0, 1 or 2 columns (tabs and other controls 0).
inline int UnicodeColumnWidth(std::uint32_t Codepoint)
{
    return GLUtf8::CellWidth(Codepoint);
}

// Columns of the code points from Start to End of Value (Start moved back to its unit).
int DisplayColumnsForRange(const std::string& Value, int Start, int End);

// The longest token, "{#RRGGBB}" or "{magenta}", is 9 bytes: the closing brace is looked
// for no further, which keeps a text full of "{" linear.
constexpr int kMaxInlineColorTokenBytes = 9;

// The index of the "}" that closes a token opened at Open, or -1: the first "}" after Open,
// looked for within the longest token's length and before End.
int FindInlineColorTokenClose(const std::string& Text, int Open, int End);

bool TryParseHexColor(const std::string& Token, GLColor& OutColor);
bool TryResolveNamedColor(const std::string& Token, GLColor& OutColor);
// Whether Text[Start, EndExclusive) is "{", a token content, "}"; the colour when it is
// ("-" gives *pReset = true and leaves the colour).
bool MatchInlineColorToken(const std::string& Text, int Start, int EndExclusive, GLColor* pColor = nullptr,
                           bool* pReset = nullptr);

// The visible text of Text[Start, End) (tokens removed) and, per visible byte, its raw
// index. Either output may be null.
void BuildDisplayProjectionForRange(const std::string& Text, int Start, int End, std::string* pVisibleText,
                                    std::vector<int>* pVisibleCharRawIndices);

} // namespace GLTextAreaText
