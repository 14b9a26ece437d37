// Sections, in order: [Options], [State], [Layout and hit test], [Input], [Drawing]
#include "widgets/glmultitogglebutton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

namespace keys = sdl_compat;

} // namespace

GLMultiToggleButton::GLMultiToggleButton() = default;

GLMultiToggleButton::GLMultiToggleButton(int iChildWindowID) : GLButton(iChildWindowID) {}

GLMultiToggleButton::~GLMultiToggleButton() = default;

bool GLMultiToggleButton::Init()
{
    // A failing base ends Init here, before the two indicator colours exist, so Render keeps
    // drawing a plain button.
    if (!GLButton::Init())
        return false;
    // These two colours hold until the first full Render, which overwrites both from the selected
    // option's accent.
    CopyColour(pButtonColor, GLColor(0.16f, 0.28f, 0.58f, 1.0f));
    CopyColour(pButtonColorClicked, GLColor(0.94f, 0.86f, 0.22f, 1.0f));
    CopyRGB(pTextColor, 0.04f, 0.05f, 0.08f);
    pIndicatorBorderColor = new GLColor(0.92f, 0.95f, 0.99f, 0.96f);
    pIndicatorMarkColor = new GLColor(0.05f, 0.06f, 0.09f, 1.0f);
    // Options added before Init are kept together with their selection; the fallback fills an
    // empty list.
    if (Options.empty()) {
        Options.push_back({"One", DefaultAccentColor()});
        SelectedIndex = 0;
    }
    UpdateAutoText();
    return true;
}

void GLMultiToggleButton::Destroy()
{
    // The pointers are nulled after the delete, so a second Destroy deletes null and Render takes
    // its plain-button path.
    GLButton::Destroy();
    delete pIndicatorBorderColor;
    delete pIndicatorMarkColor;
    pIndicatorBorderColor = pIndicatorMarkColor = nullptr;
}

// ----
// [Options]
// ----

void GLMultiToggleButton::AddOption(const std::string& Text, const GLColor& AccentColor)
{
    Options.push_back({Text, AccentColor});
    // The first option of an empty list becomes the selection; later additions leave the index
    // where it is.
    if (Options.size() == 1)
        SelectedIndex = 0;
    UpdateAutoText();
}

void GLMultiToggleButton::AddOption(const std::string& Text)
{
    AddOption(Text, DefaultAccentColor());
}

void GLMultiToggleButton::SetOptions(const std::vector<std::string>& Texts)
{
    std::vector<Option> New;
    for (const std::string& Text : Texts)
        New.push_back({Text, DefaultAccentColor()});
    SetOptions(New);
}

void GLMultiToggleButton::SetOptions(const std::vector<Option>& NewOptions)
{
    Options = NewOptions;
    if (Options.empty())
        Options.push_back({"One", DefaultAccentColor()});
    // The index is kept, not the text: with index 4, a new list of two options gives index 1,
    // while index 0 stays 0 and may now carry another text.
    SelectedIndex = std::clamp(SelectedIndex, 0, int(Options.size()) - 1);
    UpdateAutoText();
}

void GLMultiToggleButton::ClearOptions()
{
    // Unlike SetOptions, this leaves the list really empty. Index 0 then names no option, so the
    // selected text is empty, the accent is the default one and HitOptionIndex returns -1.
    Options.clear();
    SelectedIndex = 0;
    UpdateAutoText();
}

void GLMultiToggleButton::SetSelectedIndex(int Index, bool bEmitSignal)
{
    if (Options.empty()) {
        SelectedIndex = 0;
        return;
    }
    const int Clamped = std::clamp(Index, 0, int(Options.size()) - 1);
    // An unchanged index emits nothing, yet the label is refreshed because the option behind that
    // index may have a new text.
    if (Clamped == SelectedIndex) {
        UpdateAutoText();
        return;
    }
    // Index and label are both updated before the signal, so a listener that reads them back sees
    // the new selection.
    SelectedIndex = Clamped;
    UpdateAutoText();
    if (bEmitSignal)
        SignalSelectionChanged.emit(SelectedIndex);
}

std::string GLMultiToggleButton::GetSelectedText() const
{
    // SelectedIndex is a public field and the list may be empty, so the index is checked before it
    // is used.
    if (SelectedIndex < 0 || SelectedIndex >= int(Options.size()))
        return std::string();
    return Options[size_t(SelectedIndex)].Text;
}

GLColor GLMultiToggleButton::GetSelectedAccentColor() const
{
    if (SelectedIndex < 0 || SelectedIndex >= int(Options.size()))
        return DefaultAccentColor();
    return Options[size_t(SelectedIndex)].AccentColor;
}

void GLMultiToggleButton::AdvanceSelection(int Delta, bool bEmitSignal)
{
    const int Count = int(Options.size());
    if (Count == 0)
        return;
    // In 64 bits: a huge delta must not overflow.
    const long long Step = (static_cast<long long>(Delta) + SelectedIndex) % Count;
    // The remainder keeps the sign of the sum, so Count is added before the second remainder. With
    // three options and index 0, Delta -1 gives Step -1 and (3 - 1) % 3 = 2; from index 2, Delta 7
    // gives Step 0 and index 0. With one option the result is the same index, hence no signal.
    SetSelectedIndex(int((Count + Step) % Count), bEmitSignal);
}

void GLMultiToggleButton::UpdateAutoText()
{
    // With bAutoText off, sText belongs to the owner and selection changes leave it alone.
    if (bAutoText)
        sText = GetSelectedText();
}

// ----
// [State]
// ----

void GLMultiToggleButton::SerializeExtraState(json& j) const
{
    j["selected_index"] = SelectedIndex;
}

void GLMultiToggleButton::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        const auto It = j.find("selected_index");
        if (It != j.end() && It->is_number_integer()) {
            // Out-of-range values are clamped like any index.
            long long Value = 0;
            // Unsigned numbers are capped before the cast. Otherwise a value beyond the signed
            // range could turn negative and select the first option instead of the last.
            if (It->is_number_unsigned())
                Value = static_cast<long long>(std::min<unsigned long long>(It->get<unsigned long long>(), 1u << 30));
            else
                Value = It->get<long long>();
            // The clamp makes the narrowing to int lossless; -5 becomes -1 here and index 0 in
            // SetSelectedIndex. The options should be in place before the state is applied: a
            // saved 3 met by a single option ends as 0.
            SetSelectedIndex(int(std::clamp<long long>(Value, -1, 1 << 30)), false);
            return;
        }
    }
    UpdateAutoText();
}

// ----
// [Layout and hit test]
// ----

void GLMultiToggleButton::GetIndicatorLayout(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                             double& OutSlotSize, double& OutGap, double& OutPadX, double& OutPadY,
                                             double& OutStartX, double& OutCenterY) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    OutPadX = IndicatorPaddingPx / W;
    OutPadY = IndicatorPaddingPx / H;
    OutGap = IndicatorGapPx / W;
    const double Min = 8.0 / W;
    // At least one slot is assumed, so the division by N holds for an empty list.
    const double N = double(std::max<size_t>(1, Options.size()));
    const double HeightLimit =
        std::max(Min, (std::max(YTop - YBottom, 1e-9) - 2.0 * OutPadY) * std::clamp(IndicatorMaxHeightRatio, 0.1, 1.0));
    const double Width = std::max(X2 - X1, 1e-9);
    double Reserve = 0.0;
    if (bReserveTextSpaceForIndicators && !sText.empty()) {
        const double Text = std::clamp(18.0 * double(sText.size()) + IndicatorTextGapPx + 40.0, 70.0, 420.0) / W;
        // The text gets its estimated width, but at least 28 % and at most 46 % of the button.
        // With W = 1000, Width = 0.4 and "One", the estimate is (54 + 8 + 40) / 1000 = 0.102,
        // which the lower bound raises to 0.112.
        Reserve = std::min(0.46 * Width, std::max(0.28 * Width, Text));
    }
    // Continuing with three slots and 4 pixel gap and padding: (0.4 - 0.008 - 0.008 - 0.112) / 3
    // is about 0.091 for each slot, unless HeightLimit is smaller.
    const double PerSlot = std::max(Min, Width - 2.0 * OutPadX - (N - 1.0) * OutGap - Reserve) / N;
    OutSlotSize = std::max(Min, std::min(PerSlot, HeightLimit));
    // DeltaX is already in the start, whereas the centre carries no vertical shift; Render adds
    // DeltaY itself.
    OutStartX = X1 + OutPadX + DeltaX;
    OutCenterY = 0.5 * (YTop + YBottom);
}

int GLMultiToggleButton::HitOptionIndex(double x, double y) const
{
    if (Options.empty())
        return -1;
    // The corners are sorted first, so the test works for either orientation of the stored
    // rectangle.
    const double L = std::min(LX1, LX2), R = std::max(LX1, LX2);
    const double T = std::max(LY1, LY2), B = std::min(LY1, LY2);
    if (x < L || x > R || y < B || y > T)
        return -1;
    double Size = 0, Gap = 0, PadX = 0, PadY = 0, StartX = 0, CenterY = 0;
    // The hit test shares this layout with Render, so slots are clicked where they are drawn; a
    // change to one caller's arguments must be matched in the other.
    GetIndicatorLayout(L, T, R, B, 0.0, Size, Gap, PadX, PadY, StartX, CenterY);
    if (y < CenterY - Size / 2.0 || y > CenterY + Size / 2.0)
        return -1;
    // A point in a gap matches no slot and yields -1, which EventMouseRelease treats as a click on
    // the body.
    for (size_t i = 0; i < Options.size(); ++i) {
        const double Left = StartX + double(i) * (Gap + Size);
        if (x >= Left && x <= Left + Size)
            return int(i);
    }
    return -1;
}

// ----
// [Input]
// ----

void GLMultiToggleButton::EventMouseRelease(int ButtonID, double x, double y)
{
    if (ButtonID != 0)
        return;
    // Read before the base handles the release, since that may reset bClicked.
    const bool bWasPressed = bClicked;
    GLButton::EventMouseRelease(ButtonID, x, y);
    // Press and release must both belong to this button: letting go after the pointer has left it
    // selects nothing.
    if (!bWasPressed || !bHasMouseOver)
        return;
    const int Slot = HitOptionIndex(x, y);
    if (Slot >= 0)
        SetSelectedIndex(Slot, true);
    else if (bCycleOnBodyClick)
        AdvanceSelection(1, true);
}

bool GLMultiToggleButton::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ControlMod, (void)AltMod;
    if (!bHasFocus || !bVisible || !bActive)
        return false;
    const int Shift = ShiftMod ? 1 : 0;
    const auto Key = keys::SDL_Keycode(KeySym);
    // Shift turns a step of 1 into 2 in either direction. The key counts as handled even if the
    // selection ends up where it was.
    if (Key == keys::SDLK_RIGHT || Key == keys::SDLK_DOWN || IsActivationKey(KeySym)) {
        AdvanceSelection(1 + Shift, true);
        return true;
    }
    if (Key == keys::SDLK_LEFT || Key == keys::SDLK_UP) {
        AdvanceSelection(-1 - Shift, true);
        return true;
    }
    return false;
}

// ----
// [Drawing]
// ----

void GLMultiToggleButton::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    if (!pIndicatorBorderColor || !pButtonColor) {
        GLButton::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        return;
    }
    const GLColor Accent = GetSelectedAccentColor();
    // The base draws its body from these colours, so they must be set before RenderWithoutText.
    // The label is left out there because it gets its own box below.
    CopyColour(pButtonColor, bHasMouseOver ? Brighten(Accent, 0.1f) : Accent);
    CopyColour(pButtonColorClicked, Brighten(Accent, 0.18f));

    RenderWithoutText(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    if (!bVisible)
        return;

    const double X1 = std::min(OffsetX1, OffsetX2), X2 = std::max(OffsetX1, OffsetX2);
    const double YTop = std::max(OffsetY1, OffsetY2), YBottom = std::min(OffsetY1, OffsetY2);
    double Size = 0, Gap = 0, PadX = 0, PadY = 0, StartX = 0, CenterY = 0;
    GetIndicatorLayout(X1, YTop, X2, YBottom, DeltaX, Size, Gap, PadX, PadY, StartX, CenterY);
    const double RowY = CenterY + DeltaY;
    for (size_t i = 0; i < Options.size(); ++i) {
        const double L = StartX + double(i) * (Gap + Size), R = L + Size;
        const double T = RowY + Size / 2.0, B = RowY - Size / 2.0;
        const bool bSelected = int(i) == SelectedIndex;
        const GLColor& Own = Options[i].AccentColor;
        DrawRect(L, T, R, B, bSelected ? Own : Darken(Own, 0.48f, 0.9f));
        DrawOutline(L, T, R, B, *pIndicatorBorderColor, 2.0);
        if (bSelected)
            DrawCross(L, T, R, B, 0.2, *pIndicatorMarkColor, 3.0);
    }

    TTF* Font = Text();
    if (sText.empty() || !Font)
        return;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double Count = double(std::max<size_t>(1, Options.size()));
    const double XR = X2 + DeltaX - 6.0 / W;
    // The text starts after the last slot, at most at XR. StartX already contains DeltaX, so it is
    // not added again; when the slots use up the width, XL equals XR and no text is drawn.
    const double XL = std::min(StartX + (Count - 1.0) * (Gap + Size) + Size + IndicatorTextGapPx / W, XR);
    if (!(XR > XL))
        return;
    const double T = YTop + DeltaY, B = YBottom + DeltaY, Pad = 4.0 / H;
    const double BoxL = std::max(XL - 4.0 / W, StartX), BoxT = T - Pad, BoxB = B + Pad;
    DrawRect(BoxL, BoxT, XR, BoxB, Darken(Accent, 0.3f, 0.92f));
    GLColor Frame = Brighten(Accent, 0.22f);
    Frame.Alpha = 0.96f;
    DrawOutline(BoxL, BoxT, XR, BoxB, Frame, 2.0);
    // The clip lasts until the function returns, so a label that is still too wide at the smallest
    // size is cut at the box.
    StencilClip Clip(BoxL, BoxT, XR, BoxB);
    // The screen is 2 NDC units high, so a height of 0.1 on 1000 pixels is 50 pixels.
    const double HeightPx = std::fabs(T - B) * H / 2.0, WidthPx = std::fabs(XR - XL) * W / 2.0;
    const double F = sText.size() <= 10 ? 0.56 : 0.48;
    int Px = GLTheme::ScaleTextPx(int(std::floor(F * HeightPx)), 10, 160);
    // Shrinks the font until the cells fit 92 % of the width and 80 % of the height, or 10 is
    // reached. Five cells of 20 pixels, for instance, need WidthPx of about 109. The length is in
    // bytes, so multi-byte characters count more than once.
    while (Px > 10) {
        if (0.92 * WidthPx >= double(sText.size()) * CellWidth(Font, Px) && 0.8 * HeightPx >= CellHeight(Font, Px))
            break;
        --Px;
    }
    Font->Text3DL(sText.c_str(), float(XL), float(0.5 * (T + B)), 0.06f, Px, *pTextColor);
}
