/*
 * Turns a size text into two bounded integers, and computes a centred window rectangle from
 * candidate sizes and a usable area. The parser rejects a side outside the limits, while the
 * placement clamps it. Neither keeps state between calls.
 */
#include "asset_window_size.h"

#include <algorithm>
#include <cctype>

namespace tarvik::asset_library {

namespace {

// Decimal digits only (no sign, no blanks), within the window's limits.
bool ParseSide(const std::string& Text, int Min, int& Out)
{
    // Five digits are enough for 16384 and hold Value to 99999, so the sum below cannot overflow
    // an int.
    if (Text.empty() || Text.size() > 5)
        return false;
    int Value = 0;
    for (const char C : Text) {
        if (!std::isdigit(static_cast<unsigned char>(C)))
            return false;
        Value = Value * 10 + (C - '0');
    }
    if (Value < Min || Value > kAssetWindowMaxSide)
        return false;
    Out = Value;
    return true;
}

} // namespace

bool ParseAssetWindowSize(const std::string& Text, int& Width, int& Height)
{
    const std::size_t Cross = Text.find_first_of("xX");
    if (Cross == std::string::npos)
        return false;
    int W = 0, H = 0;
    // Only the first x splits: 800x600x2 leaves 600x2 as the height, which fails at its x.
    if (!ParseSide(Text.substr(0, Cross), kAssetWindowMinWidth, W) ||
        !ParseSide(Text.substr(Cross + 1), kAssetWindowMinHeight, H))
        return false;
    Width = W;
    Height = H;
    return true;
}

AssetWindowRect PlaceAssetWindow(int RequestedWidth, int RequestedHeight, int SavedWidth, int SavedHeight,
                                 const AssetWindowRect& Usable)
{
    AssetWindowRect Out;
    if (RequestedWidth > 0 && RequestedHeight > 0)
        Out.width = RequestedWidth, Out.height = RequestedHeight;
    else if (SavedWidth > 0 && SavedHeight > 0)
        Out.width = SavedWidth, Out.height = SavedHeight;
    else
        Out.width = kAssetWindowDefaultWidth, Out.height = kAssetWindowDefaultHeight;
    Out.width = std::clamp(Out.width, kAssetWindowMinWidth, kAssetWindowMaxSide);
    Out.height = std::clamp(Out.height, kAssetWindowMinHeight, kAssetWindowMaxSide);
    if (Usable.width <= 0 || Usable.height <= 0)
        return Out;
    // Applied after the minimum, so a small screen wins over it. A width of 1440 in 1920 usable
    // pixels starting at 100 gives x = 100 + 480 / 2 = 340.
    Out.width = std::min(Out.width, Usable.width);
    Out.height = std::min(Out.height, Usable.height);
    Out.x = Usable.x + (Usable.width - Out.width) / 2;
    Out.y = Usable.y + (Usable.height - Out.height) / 2;
    return Out;
}

} // namespace tarvik::asset_library
