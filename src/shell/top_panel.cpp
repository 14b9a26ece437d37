/*
 * Lays out the registered names as a row of padded boxes and uses that same layout for drawing,
 * hit testing and presses, so a press lands on what is drawn. TakePointer reads the mouse and
 * hands a new press to HandlePress, which asks EntryAt and then opens a window through the session
 * or runs a callback. The layout is not stored: Entries works it out again from the registry, the
 * font and the drawable width. Entries keep registry order, so an entry's index is also its name's
 * index, except for the overflow entry at the end.
 */
#include "shell/top_panel.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"

namespace {

constexpr int kFontPx = 16;
constexpr double kEntryPadPx = 12.0;
constexpr double kEntryGapPx = 4.0;
constexpr double kLabelPadPx = 14.0;

const GLColor kPanelColor(0.09f, 0.10f, 0.13f, 1.0f);
const GLColor kPanelEdgeColor(0.30f, 0.33f, 0.40f, 1.0f);
const GLColor kLabelColor(0.55f, 0.75f, 1.0f, 1.0f);
const GLColor kEntryColor(0.16f, 0.18f, 0.23f, 1.0f);
const GLColor kEntryOpenColor(0.20f, 0.30f, 0.46f, 1.0f);
const GLColor kEntryHoverColor(0.27f, 0.40f, 0.60f, 1.0f);
const GLColor kPanelTextColor(0.92f, 0.93f, 0.96f, 1.0f);

double LabelWidthPx(int CellWidthPx)
{
    return kLabelPadPx * 2.0 + double(CellWidthPx) * double(std::char_traits<char>::length(TopPanel::kLabel));
}

std::string OverflowLabel(size_t Hidden)
{
    return "More (" + std::to_string(Hidden) + ")";
}

// Counts bytes at one cell each. With a cell of 10, "Log" takes 2 * 12 + 3 * 10 = 54 pixels.
double EntryWidthPx(const std::string& Name, int Cell)
{
    return kEntryPadPx * 2.0 + double(Cell) * double(Name.size());
}

} // namespace

std::vector<TopPanelEntry> LayoutTopPanel(const std::vector<std::string>& Names, int CellWidthPx, double WidthPx)
{
    const int Cell = std::max(CellWidthPx, 1);
    std::vector<TopPanelEntry> Entries;
    double X = LabelWidthPx(Cell);
    for (size_t Index = 0; Index < Names.size(); ++Index) {
        TopPanelEntry Entry;
        Entry.Name = Names[Index];
        Entry.LeftPx = X;
        Entry.RightPx = X + EntryWidthPx(Entry.Name, Cell);
        X = Entry.RightPx + kEntryGapPx;
        Entries.push_back(std::move(Entry));
    }
    // A width of 0 means no limit, which is what Entries passes while there is no core to ask.
    if (WidthPx <= 0.0 || Entries.empty() || Entries.back().RightPx <= WidthPx)
        return Entries;
    // Names give way from the end until the overflow entry fits after the last one kept.
    while (!Entries.empty()) {
        // The last entry still in the list counts as hidden too, because the overflow entry would
        // take its place. With cell 10 and width 250, Log spans 88 to 142, Map 146 to 200 and Chat
        // 204 to 268, which is too wide. "More (1)" in Chat's place would end at 308, so Chat
        // goes. "More (2)" in Map's place ends at 250 and fits, leaving Log and the overflow
        // entry.
        const size_t Hidden = Names.size() - Entries.size() + 1;
        const double Left = Entries.size() > 1 ? Entries[Entries.size() - 2].RightPx + kEntryGapPx : Entries[0].LeftPx;
        // Made anew on each pass, since the label widens when the count gains a digit.
        const std::string Label = OverflowLabel(Hidden);
        // The last candidate is replaced even when the label does not fit, so a very narrow screen
        // still offers the names through the menu.
        if (Left + EntryWidthPx(Label, Cell) <= WidthPx || Entries.size() == 1) {
            Entries.pop_back();
            TopPanelEntry More;
            More.Name = Label;
            More.LeftPx = Left;
            More.RightPx = Left + EntryWidthPx(Label, Cell);
            More.bOverflow = true;
            Entries.push_back(std::move(More));
            break;
        }
        Entries.pop_back();
    }
    return Entries;
}


int TopPanel::FontPx() const
{
    return GLTheme::ScaleTextPx(kFontPx, 8, 64);
}

int TopPanel::CellWidthPx() const
{
    if (p && p->pRend && p->pRend->pTTF)
        return std::max(p->pRend->pTTF->GetCellWidth(FontPx()), 1);
    // Without text: the usual cell aspect of a monospaced font.
    return std::max(int(std::lround(FontPx() * 0.6)), 1);
}

std::vector<TopPanelEntry> TopPanel::Entries() const
{
    const double WidthPx = p && p->pCoreSDL ? double(std::max(p->pCoreSDL->Width, 1)) : 0.0;
    return LayoutTopPanel(Registry.Names(), CellWidthPx(), WidthPx);
}

std::vector<std::string> TopPanel::OverflowNames() const
{
    const std::vector<TopPanelEntry> Shown = Entries();
    if (Shown.empty() || !Shown.back().bOverflow)
        return {};
    const std::vector<std::string>& Names = Registry.Names();
    // The entries before the overflow one are the first names of the registry, so their count is
    // the index of the first hidden name.
    return std::vector<std::string>(Names.begin() + std::ptrdiff_t(Shown.size() - 1), Names.end());
}

int TopPanel::EntryAt(const Tarvik& App, double PixelX, double PixelY) const
{
    if (!App.bTopPanelVisible || PixelY < 0.0 || PixelY >= App.GetTopPanelHeightPx())
        return -1;
    const std::vector<TopPanelEntry> Shown = Entries();
    for (size_t Index = 0; Index < Shown.size(); ++Index) {
        // The right edge is excluded, and the gap between two entries belongs to neither. The
        // overflow entry's own position would be the index of the first hidden name, hence the
        // separate kOverflow value.
        if (PixelX >= Shown[Index].LeftPx && PixelX < Shown[Index].RightPx)
            return Shown[Index].bOverflow ? kOverflow : int(Index);
    }
    return -1;
}

bool TopPanel::HandlePress(const Tarvik& App, double PixelX, double PixelY)
{
    // Tested here as well as in EntryAt, whose -1 does not tell a press beside the panel from one
    // on an empty part of it. Only the second is taken from the windows.
    if (!App.bTopPanelVisible || PixelY < 0.0 || PixelY >= App.GetTopPanelHeightPx())
        return false;
    const int Index = EntryAt(App, PixelX, PixelY);
    if (Index >= 0) {
        Session.Open(Registry.Names()[size_t(Index)]);
    } else if (Index == kOverflow) {
        // EntryAt has just found the overflow entry in this same layout, so the list is not empty
        // and its last element is that entry.
        const std::vector<TopPanelEntry> Shown = Entries();
        if (OnOverflowPressed)
            OnOverflowPressed(OverflowNames(), Shown.back().LeftPx);
    } else if (PixelX >= 0.0 && PixelX < LabelWidthPx(CellWidthPx()) && OnLabelPressed) {
        OnLabelPressed();
    }
    return true;
}

bool TopPanel::TakePointer(const Tarvik& App)
{
    const Mouse* Pointer = p ? p->pMouse : nullptr;
    if (!Pointer || !App.bTopPanelVisible || double(Pointer->Y) >= App.GetTopPanelHeightPx())
        return false;
    // Only the change from up to down counts, so a button held over several frames opens the
    // window once.
    if (Pointer->pButton[0] && !Pointer->pPrevButton[0])
        HandlePress(App, Pointer->X, Pointer->Y);
    return true;
}

void TopPanel::Render(const Tarvik& App) const
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !p->pCoreSDL || !App.bTopPanelVisible || App.GetTopPanelHeightPx() <= 0.0)
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const double PanelPx = App.GetTopPanelHeightPx();
    // The drawable's height spans 2 NDC units, from 1 at the top to -1. A panel of 30 pixels in a
    // height of 600 ends at 1 - 60 / 600 = 0.9, and its middle is at 0.95.
    const float Top = 1.0f, Bottom = float(1.0 - 2.0 * PanelPx / H);
    const float EdgeY = float(1.0 - 2.0 * (PanelPx - 1.0) / H);
    const float MidY = float(1.0 - PanelPx / H);
    auto ToX = [W](double Px) { return float(Px * 2.0 / W - 1.0); };
    // Entries stand 4 pixels clear of the panel's edges, or 15% of its height when that is less: 3
    // pixels for a panel of 20.
    const double InsetY = 2.0 * std::min(4.0, PanelPx * 0.15) / H;

    // Once this succeeds, the code must reach endFrame, so nothing below may return early.
    if (!R->beginFrame())
        return;
    R->drawRect(-1.0f, Top, 1.0f, Bottom, kPanelColor);
    // Drawn over the fill, as the panel's lowest pixel row.
    R->drawRect(-1.0f, EdgeY, 1.0f, Bottom, kPanelEdgeColor);

    const int Hovered = p->pMouse ? EntryAt(App, p->pMouse->X, p->pMouse->Y) : -1;
    // The local name hides the method, so the call needs this->.
    const std::vector<TopPanelEntry> Entries = this->Entries();
    for (size_t Index = 0; Index < Entries.size(); ++Index) {
        const TopPanelEntry& Entry = Entries[Index];
        const bool bHovered = Entry.bOverflow ? Hovered == kOverflow : int(Index) == Hovered;
        // Hover wins over the open colour. The overflow entry is not looked up in the session, as
        // its label is no window name.
        const GLColor& Fill = bHovered                                        ? kEntryHoverColor
                              : !Entry.bOverflow && Session.IsOpen(Entry.Name) ? kEntryOpenColor
                                                                               : kEntryColor;
        R->drawRect(ToX(Entry.LeftPx), float(Top - InsetY), ToX(Entry.RightPx), float(Bottom + InsetY), Fill);
    }
    if (TTF* Text = R->pTTF) {
        Text->Text3DL(kLabel, ToX(kLabelPadPx), MidY, 0.0f, FontPx(), kLabelColor);
        for (const TopPanelEntry& Entry : Entries)
            Text->Text3DL(Entry.Name.c_str(), ToX(Entry.LeftPx + kEntryPadPx), MidY, 0.0f, FontPx(), kPanelTextColor);
    }
    R->endFrame();
}
