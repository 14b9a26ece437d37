/*
 * Keeps the open flag of each section in Sections and derives the header toggles and the child
 * rectangles from it. A header click travels through SignalToggled into SetSectionExpanded, which
 * changes the flags, copies them back to the toggles, lays out again and then notifies listeners.
 * Render repeats styling, syncing and layout on each call, so direct changes to the public fields
 * show at the next draw.
 */
#include "widgets/glaccordion.h"

#include <nlohmann/json.hpp>

#include "text/glcolor.h"
#include "widgets/glcomposite.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

using GLWidgetDraw::CopyColour;
using GLWidgetDraw::CopyRGB;

} // namespace

GLAccordion::GLAccordion() = default;

GLAccordion::GLAccordion(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLAccordion::~GLAccordion() = default;

bool GLAccordion::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.97f}, {0.68f, 0.76f, 0.92f, 1.0f}, 8.0, true);
    return true;
}

void GLAccordion::Destroy()
{
    // The entries point at children owned by the panel, so they go before the panel is torn down.
    Sections.clear();
    GLPanel::Destroy();
}

void GLAccordion::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    ApplyStyling();
    SyncHeaderTexts();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

int GLAccordion::AddSection(const std::string& Title, std::unique_ptr<GLPanel> pContent, bool bExpanded,
                            double ContentHeightPx)
{
    const int Index = static_cast<int>(Sections.size());
    // NextChildID is read here before the header advances it: the first section's header gets
    // 26200 and its substitute content 27200.
    if (!pContent)
        pContent = std::make_unique<GLPanel>(NextChildID + 1000);
    Section S;
    S.Title = Title;
    S.HeaderKey = NextKey;
    S.ContentKey = NextKey + 1;
    NextKey += 2;
    S.ContentHeightPx = ContentHeightPx;
    S.bExpanded = bExpanded;
    // A state saved before this section existed decides its open state, silently.
    for (auto It = PendingExpanded.begin(); It != PendingExpanded.end(); ++It)
        if (It->first == size_t(Index)) {
            S.bExpanded = It->second;
            PendingExpanded.erase(It);
            break;
        }

    auto Header = std::make_unique<GLToggleButton>(NextChildID++);
    // Index is captured by value and stays valid because sections are only appended, or cleared
    // all together. Passing true makes header clicks reach SignalSectionToggled.
    Header->SignalToggled.connect([this, Index](bool Checked) { SetSectionExpanded(Index, Checked, true); });
    AddChild(S.HeaderKey, std::move(Header), true);
    AddChild(S.ContentKey, std::move(pContent), true);
    // Ownership has moved to the panel, so the pointers are fetched back by key. A failed cast
    // leaves null, which styling and layout check for.
    S.pHeader = dynamic_cast<GLToggleButton*>(GetChild(S.HeaderKey));
    S.pContent = dynamic_cast<GLPanel*>(GetChild(S.ContentKey));
    Sections.push_back(S);
    ApplyStyling();
    UpdateLayout();
    return Index;
}

void GLAccordion::SetSectionExpanded(int Index, bool bExpanded, bool bEmitSignal)
{
    if (Index < 0 || Index >= static_cast<int>(Sections.size()))
        return;
    // Only opening closes the others; closing the open section leaves none open. With section 0
    // open, opening 2 closes 0, yet the signal reports section 2 alone.
    if (bSingleExpand && bExpanded)
        for (size_t i = 0; i < Sections.size(); ++i)
            if (int(i) != Index)
                Sections[i].bExpanded = false;
    Sections[size_t(Index)].bExpanded = bExpanded;
    SyncHeaderTexts();
    UpdateLayout();
    // Emitted last, so a listener sees the new flags and layout.
    if (bEmitSignal)
        SignalSectionToggled.emit(Index, bExpanded);
}

GLPanel* GLAccordion::GetSectionContent(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Sections.size()))
        return nullptr;
    return Sections[size_t(Index)].pContent;
}

void GLAccordion::SerializeExtraState(json& j) const
{
    json Expanded = json::array();
    for (const Section& S : Sections)
        Expanded.push_back(S.bExpanded);
    j["expanded_sections"] = std::move(Expanded);
}

void GLAccordion::ApplyExtraState(const json& j)
{
    const auto It = j.is_object() ? j.find("expanded_sections") : j.end();
    if (j.is_object() && It != j.end() && It->is_array()) {
        const size_t Count = It->size();
        for (size_t i = 0; i < Count; ++i) {
            const json& Element = (*It)[i];
            if (i < Sections.size()) {
                // A non-boolean element leaves its section as it is but still uses up its
                // position. With two sections, [true, 5, false] opens section 0, leaves section 1
                // alone and stores false for index 2.
                if (Element.is_boolean())
                    Sections[i].bExpanded = Element.get<bool>();
                continue;
            }
            // No section yet: kept for AddSection, the newest saved value winning.
            if (!Element.is_boolean())
                continue;
            bool bReplaced = false;
            // Keeps one entry per index, since AddSection uses and erases just the first match.
            for (auto& Pending : PendingExpanded)
                if (Pending.first == i) {
                    Pending.second = Element.get<bool>();
                    bReplaced = true;
                }
            if (!bReplaced)
                PendingExpanded.emplace_back(i, Element.get<bool>());
        }
    }
    SyncHeaderTexts();
    UpdateLayout();
}

// Runs on every Render, so titles, colours and spacing set on the children from outside are
// overwritten at the next draw.
void GLAccordion::ApplyStyling()
{
    for (Section& S : Sections) {
        if (GLToggleButton* H = S.pHeader) {
            H->bAutoText = true;
            H->sTextOn = "v " + S.Title;
            H->sTextOff = "> " + S.Title;
            H->bShowIndicator = false;
            CopyRGB(H->pTextColor, 0.98f, 0.98f, 1.0f);
            CopyRGB(H->pButtonColorOn, 0.22f, 0.34f, 0.58f);
            CopyRGB(H->pButtonColorOff, 0.14f, 0.18f, 0.28f);
            H->Alignment = GLButton::TextAlignLeft;
            H->TextPaddingPx = 10.0;
            H->SetChecked(S.bExpanded, false);
        }
        if (GLPanel* C = S.pContent) {
            C->bHasBackground = C->bHasBorder = true;
            C->PaddingPx = 8.0;
            C->GapPx = 6.0;
            // Panel surfaces take all four channels.
            CopyColour(C->pBackgroundColor, GLColor(0.08f, 0.11f, 0.18f, 0.98f));
            CopyColour(C->pBorderColor, GLColor(0.46f, 0.58f, 0.76f, 1.0f));
        }
    }
}

void GLAccordion::SyncHeaderTexts()
{
    // The second argument is false because a toggle signal from here would lead back into
    // SetSectionExpanded.
    for (Section& S : Sections)
        if (S.pHeader)
            S.pHeader->SetChecked(S.bExpanded, false);
}

void GLAccordion::UpdateLayout()
{
    if (Sections.empty())
        return;
    double Total = 0.0;
    for (size_t i = 0; i < Sections.size(); ++i)
        Total += HeaderHeightPx + (Sections[i].bExpanded ? Sections[i].ContentHeightPx : 0.0) +
                 (i > 0 ? SectionGapPx : 0.0);
    // Written as a negation so that a NaN height is caught along with zero and negative sums; the
    // previous rectangles then stay.
    if (!(Total > 0.0))
        return;
    double Top = 0.0;
    for (Section& S : Sections) {
        if (S.pHeader) {
            S.pHeader->SX1 = 0.0, S.pHeader->SX2 = 1.0;
            S.pHeader->SY1 = Top / Total;
            S.pHeader->SY2 = (Top + HeaderHeightPx) / Total;
        }
        Top += HeaderHeightPx;
        if (S.pContent) {
            // A closed panel keeps its old rectangle, and these two flags alone take it out of
            // use.
            S.pContent->bVisible = S.pContent->bActive = S.bExpanded;
            if (S.bExpanded) {
                S.pContent->SX1 = 0.0, S.pContent->SX2 = 1.0;
                S.pContent->SY1 = Top / Total;
                S.pContent->SY2 = (Top + S.ContentHeightPx) / Total;
            }
        }
        if (S.bExpanded)
            Top += S.ContentHeightPx;
        // Also added after the last section, where nothing reads Top any more; Total counts only
        // the gaps between sections.
        Top += SectionGapPx;
    }
}
