/*
 * Builds a row of child widgets from item records and pushes the records into the widgets before
 * drawing. Adding an item creates the widget, hands it to the panel and keeps a record with its
 * key and a raw pointer. The one flow back is a toggle's signal, which updates the record before
 * it is passed on under the item's ID. Layout uses the records alone, never the widgets' own
 * measurements.
 */
#include "widgets/gltoolstrip.h"

#include <algorithm>
#include <memory>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

// Must equal the initial NextChildID in the header, or ids after ClearItems would differ from
// those of a new strip.
constexpr int kFirstChildId = 26100;

using GLWidgetDraw::CopyRGB;

} // namespace

GLToolStrip::GLToolStrip() = default;

GLToolStrip::GLToolStrip(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLToolStrip::~GLToolStrip() = default;

bool GLToolStrip::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.06f, 0.08f, 0.14f, 0.97f}, {0.68f, 0.76f, 0.92f, 1.0f}, 6.0, false);
    return true;
}

void GLToolStrip::Destroy()
{
    // Records go first, so that no raw pointer is left here once the panel gives up its children.
    ItemWidgets.clear();
    GLPanel::Destroy();
}

void GLToolStrip::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    // Both run before the panel draws, so a change to a record, ItemPaddingPx or InterItemGapPx
    // shows in the same frame without a further call.
    ApplyStyling();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLToolStrip::AppendItem(const Item& Spec, std::unique_ptr<GLChildWindow> Widget)
{
    // The callers have already read NextChildID for the widget, and AddToggle has read NextKey for
    // its slot. Both counters therefore advance here and nowhere else, once per item.
    const int Key = NextKey++;
    ++NextChildID;
    // Taken before the move, which leaves Widget empty.
    GLChildWindow* Raw = Widget.get();
    AddChild(Key, std::move(Widget), true);
    ItemWidgets.push_back({Spec, Key, Raw});
    ApplyStyling();
    UpdateLayout();
}

void GLToolStrip::AddButton(int ID, const std::string& Label, bool bEnabled)
{
    Item Spec;
    Spec.ID = ID;
    Spec.Label = Label;
    Spec.bEnabled = bEnabled;
    auto Button = std::make_unique<GLButton>(NextChildID);
    // Captures the ID by value, not a reference to the record: ItemWidgets may reallocate as it
    // grows.
    Button->SignalButtonClick.connect([this, ID] { SignalItemTriggered.emit(ID); });
    AppendItem(Spec, std::move(Button));
}

void GLToolStrip::AddToggle(int ID, const std::string& Label, bool bChecked, bool bEnabled)
{
    Item Spec;
    Spec.ID = ID;
    Spec.Label = Label;
    Spec.bToggle = true;
    Spec.bChecked = bChecked;
    Spec.bEnabled = bEnabled;
    auto Toggle = std::make_unique<GLToggleButton>(NextChildID);
    // The record is found by key, not index: the slot may have cleared and rebuilt the
    // strip before another toggle's signal arrives.
    const int Key = NextKey;
    // The key alone is not enough, since ClearItems restarts keys at 0: a removed toggle and its
    // replacement can both have key 0. The pointer is only compared, never followed.
    GLChildWindow* const Widget = Toggle.get();
    Toggle->SignalToggled.connect([this, ID, Key, Widget](bool Checked) {
        for (ItemWidget& Entry : ItemWidgets)
            if (Entry.Key == Key && Entry.pWidget == Widget)
                Entry.Spec.bChecked = Checked;
        // Emitted after the record is updated. A slot that adds an item runs ApplyStyling, which
        // would otherwise set the toggle back to its old state.
        SignalToggleChanged.emit(ID, Checked);
    });
    AppendItem(Spec, std::move(Toggle));
}

void GLToolStrip::AddSeparator()
{
    Item Spec;
    Spec.bSeparator = true;
    AppendItem(Spec, std::make_unique<GLLabel>(NextChildID));
}

void GLToolStrip::ClearItems()
{
    ItemWidgets.clear();
    NextKey = 0;
    NextChildID = kFirstChildId;
    ClearChildren();
}

double GLToolStrip::EstimateItemWidthPx(const Item& Spec) const
{
    if (Spec.bSeparator)
        return 16.0;
    double Cell = 12.0;
    if (p && p->pRend && p->pRend->pTTF) {
        const int Px = GLTheme::ScaleTextPx(p->pRend->FontSmallerPx, 8, 256);
        // At least 1, so a zero cell width cannot make the label's share vanish.
        Cell = std::max(p->pRend->pTTF->GetCellWidth(Px), 1);
    }
    // Bytes, not characters: a two-byte letter counts as two cells.
    const double Cells = double(std::max<size_t>(Spec.Label.size(), 3));
    // With the fallback cell of 12 and padding 14, "Open" gives 28 + 48 = 76 as a button and 102
    // as a toggle. A one-letter button counts as three cells: 28 + 36 = 64.
    return 2.0 * ItemPaddingPx + Cells * Cell + (Spec.bToggle ? 26.0 : 0.0);
}

void GLToolStrip::ApplyStyling()
{
    for (ItemWidget& Entry : ItemWidgets) {
        if (!Entry.pWidget)
            continue;
        const Item& Spec = Entry.Spec;
        // The record picks the branch, not the cast: a GLToggleButton is also a GLButton, so the
        // last cast would accept a toggle too.
        if (Spec.bSeparator) {
            if (auto* Label = dynamic_cast<GLLabel*>(Entry.pWidget)) {
                Label->sText.assign(1, '|');
                Label->bHasBackground = false;
                Label->bHasBorder = false;
                Label->Alignment = GLLabel::AlignCenter;
                CopyRGB(Label->pTextColor, 0.74f, 0.78f, 0.86f);
            }
        } else if (Spec.bToggle) {
            if (auto* Toggle = dynamic_cast<GLToggleButton*>(Entry.pWidget)) {
                Toggle->bAutoText = true;
                Toggle->sTextOn = Spec.Label;
                Toggle->sTextOff = Spec.Label;
                Toggle->bShowIndicator = true;
                Toggle->IndicatorRatio = 0.16;
                CopyRGB(Toggle->pButtonColorOn, 0.18f, 0.36f, 0.58f);
                CopyRGB(Toggle->pButtonColorOff, 0.18f, 0.22f, 0.32f);
                CopyRGB(Toggle->pTextColor, 0.98f, 0.98f, 1.0f);
                // Comes after the texts are set, because this call copies one of them into sText.
                // No signal, or restyling could run the owner's slots while drawing.
                Toggle->SetChecked(Spec.bChecked, false);
                Toggle->bVisible = true;
                Toggle->bActive = Spec.bEnabled;
            }
        } else if (auto* Button = dynamic_cast<GLButton*>(Entry.pWidget)) {
            Button->sText = Spec.Label;
            Button->BorderWidth = 4.0;
            Button->TextPaddingPx = 10.0;
            CopyRGB(Button->pButtonColor, 0.16f, 0.22f, 0.34f);
            CopyRGB(Button->pButtonColorClicked, 0.92f, 0.58f, 0.18f);
            CopyRGB(Button->pTextColor, 0.98f, 0.98f, 1.0f);
            Button->bActive = Spec.bEnabled;
        }
    }
}

void GLToolStrip::UpdateLayout()
{
    if (ItemWidgets.empty())
        return;
    // Pixel widths serve only as weights. A button of 76, a separator of 16 and a toggle of 102
    // with two gaps of 8 total 210, so they span 0 to 0.362, 0.4 to 0.476 and 0.514 to 1. Gaps
    // stretch along with the items.
    double Total = 0.0;
    for (size_t i = 0; i < ItemWidgets.size(); ++i)
        Total += EstimateItemWidthPx(ItemWidgets[i].Spec) + (i > 0 ? InterItemGapPx : 0.0);
    // Total is the divisor below; negative padding or gaps set by an owner could bring it to zero
    // or less.
    if (!(Total > 0.0))
        return;
    double X = 0.0;
    for (ItemWidget& Entry : ItemWidgets) {
        const double W = EstimateItemWidthPx(Entry.Spec);
        if (Entry.pWidget) {
            Entry.pWidget->SX1 = X / Total;
            Entry.pWidget->SX2 = (X + W) / Total;
            Entry.pWidget->SY1 = 0.0;
            Entry.pWidget->SY2 = 1.0;
        }
        X += W + InterItemGapPx;
    }
}
