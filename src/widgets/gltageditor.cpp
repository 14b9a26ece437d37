/*
 * Keeps an ordered tag list and the chip buttons that mirror it. AddTag, RemoveTag and SetTags
 * each edit Tags first, then rebuild the chips and lay them out, and only then emit signals, so a
 * handler finds list and chips in step. Chip i stands for Tags[i] by position, which is why a
 * change rebuilds the whole set. The list can be filled before Init; Init creates the fixed
 * children and then the chips. Each Render styles and places the children again before the panel's
 * own Render runs.
 */
#include "widgets/gltageditor.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "text/glcolor.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kFirstChipId = 39100;

using GLComposite::Place;
using GLWidgetDraw::CopyRGB;

} // namespace

GLTagEditor::GLTagEditor() = default;

GLTagEditor::GLTagEditor(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLTagEditor::~GLTagEditor() = default;

bool GLTagEditor::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.98f}, {0.70f, 0.78f, 0.92f, 1.0f}, 0.0, false);
    BorderWidth = 4.0;

    AddChild(kInputKey, std::make_unique<GLTextInput>(38000), true);
    AddChild(kAddButtonKey, std::make_unique<GLButton>(38001), true);
    AddChild(kHintLabelKey, std::make_unique<GLLabel>(38002), true);
    // AddChild has taken ownership, so the typed pointers are fetched back by key. They only
    // observe the children, and a failed cast leaves them null.
    pInput = dynamic_cast<GLTextInput*>(GetChild(kInputKey));
    pAddButton = dynamic_cast<GLButton*>(GetChild(kAddButtonKey));
    pHintLabel = dynamic_cast<GLLabel*>(GetChild(kHintLabelKey));
    ApplyStyling();
    if (pInput)
        pInput->SignalSubmitted.connect([this](const std::string&) { SubmitInputTag(); });
    if (pAddButton)
        pAddButton->SignalButtonClick.connect([this] { SubmitInputTag(); });
    // Has to follow the assignment of pInput, because RebuildTagButtons creates no chips while
    // that pointer is null.
    RebuildTagButtons();
    UpdateLayout();
    return true;
}

void GLTagEditor::Destroy()
{
    // Nulled before the panel's Destroy, so that SubmitInputTag and RebuildTagButtons stop at
    // their pInput test from here on.
    pInput = nullptr;
    pAddButton = nullptr;
    pHintLabel = nullptr;
    Tags.clear();
    GLPanel::Destroy();
}

void GLTagEditor::Render(double DeltaX, double DeltaY)
{
    // Repeating this per frame makes a changed Placeholder or AddButtonText show up without a
    // setter. It also overwrites values set directly on the children's styled fields.
    ApplyStyling();
    UpdateLayout();
    GLPanel::Render(DeltaX, DeltaY);
}

std::string GLTagEditor::NormalizeTag(const std::string& Text) const
{
    // The cast is needed because std::isspace is undefined for negative values, which a signed
    // char gives for bytes of 128 and above.
    const auto Blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // The kept range is [Begin, End). For "  a b " Begin stops at 2 and End at 5, giving "a b"; an
    // all-blank text ends with Begin equal to End and yields an empty string.
    size_t Begin = 0, End = Text.size();
    while (Begin < End && Blank(Text[Begin]))
        ++Begin;
    while (End > Begin && Blank(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

bool GLTagEditor::AddTag(const std::string& TagText, bool bEmitSignal)
{
    const std::string Tag = NormalizeTag(TagText);
    // The comparison uses the trimmed text, so " red" is refused when "red" is present, while
    // "Red" is accepted.
    if (Tag.empty() || std::find(Tags.begin(), Tags.end(), Tag) != Tags.end())
        return false;
    Tags.push_back(Tag);
    RebuildTagButtons();
    UpdateLayout();
    if (bEmitSignal) {
        SignalTagAdded.emit(Tag);
        SignalTagsChanged.emit();
    }
    return true;
}

bool GLTagEditor::RemoveTag(const std::string& TagText, bool bEmitSignal)
{
    // A copy of its own, so the name stays valid for the signal after the erase, even if the
    // caller passed a reference to the stored tag.
    const std::string Tag = NormalizeTag(TagText);
    const auto It = std::find(Tags.begin(), Tags.end(), Tag);
    if (It == Tags.end())
        return false;
    Tags.erase(It);
    RebuildTagButtons();
    UpdateLayout();
    if (bEmitSignal) {
        SignalTagRemoved.emit(Tag);
        SignalTagsChanged.emit();
    }
    return true;
}

void GLTagEditor::SetTags(const std::vector<std::string>& NewTags, bool bEmitSignal)
{
    Tags.clear();
    for (const std::string& Text : NewTags) {
        std::string Tag = NormalizeTag(Text);
        // Searching the list built so far keeps the first of several equal tags, so the given
        // order survives.
        if (!Tag.empty() && std::find(Tags.begin(), Tags.end(), Tag) == Tags.end())
            Tags.push_back(std::move(Tag));
    }
    RebuildTagButtons();
    UpdateLayout();
    if (bEmitSignal)
        SignalTagsChanged.emit();
}

void GLTagEditor::SubmitInputTag()
{
    if (!pInput)
        return;
    GLTextInput* Input = pInput;
    // A refused text, blank or duplicate, stays in the input where the user can edit it.
    if (AddTag(Input->Text, true))
        Input->SetText("", false);
    // Runs after success and refusal alike, and also when the Add button was clicked, so typing
    // can go on at once.
    Input->TakeKeyboardFocus();
}

void GLTagEditor::RebuildTagButtons()
{
    // Chips go through the panel's retirement: the clicked chip may be the caller.
    std::vector<int> Old;
    // The keys are collected first so that RemoveChild is not called while ChildMap is being
    // iterated. The fixed children have keys below kFirstTagKey and are left alone.
    for (const auto& [Key, Child] : ChildMap)
        if (Key >= kFirstTagKey)
            Old.push_back(Key);
    for (int Key : Old)
        RemoveChild(Key);
    // Before Init only the tags change; Init builds their chips.
    if (!pInput)
        return;
    for (size_t i = 0; i < Tags.size(); ++i) {
        const int Key = kFirstTagKey + int(i);
        auto Chip = std::make_unique<GLButton>(kFirstChipId + int(i));
        // Taken before the move, which leaves Chip empty.
        GLButton* Raw = Chip.get();
        AddChild(Key, std::move(Chip), true);
        Raw->sText = Tags[i] + " -";
        Raw->BorderWidth = 3.0;
        Raw->TextPaddingPx = 8.0;
        GLComposite::ButtonColours(Raw, {0.16f, 0.34f, 0.28f, 1.0f}, {0.82f, 0.30f, 0.18f, 1.0f},
                                   {0.56f, 0.88f, 0.78f, 1.0f}, {0.95f, 0.98f, 1.0f, 1.0f});
        // The tag is captured by value and without the " -" of the label. An index or a reference
        // into Tags would go stale with the next change of the list.
        Raw->SignalButtonClick.connect([this, Tag = Tags[i]] { RemoveTag(Tag, true); });
    }
}

// "red" gives 0.134 and 12 bytes give 0.296; from 13 bytes on the limit of 0.30 applies.
double GLTagEditor::ChipWidth(const std::string& Tag)
{
    // Bytes, not characters.
    return std::min(0.08 + 0.018 * double(Tag.size()), 0.30);
}

void GLTagEditor::UpdateLayout()
{
    double X = 0.04, Y = 0.10;
    for (size_t i = 0; i < Tags.size(); ++i) {
        auto* Chip = dynamic_cast<GLButton*>(GetChild(kFirstTagKey + int(i)));
        if (!Chip)
            continue;
        const double W = ChipWidth(Tags[i]);
        // Chips 0.30 wide would start at 0.04, 0.36 and 0.68; the third would end at 0.98, so it
        // opens the row at Y 0.26. A chip at the left edge always fits, as its width is at most
        // 0.30.
        if (X + W > 0.96) {
            X = 0.04;
            Y += 0.16;
        }
        Chip->bActive = Chip->bVisible = true;
        // From the fourth row on a chip's rectangle is empty or inverted; its tag stays.
        Place(Chip, X, Y, std::min(X + W, 0.96), std::min(Y + 0.13, 0.58));
        // Continues from the right edge stored in the chip, plus a gap of 0.02.
        X = Chip->SX2 + 0.02;
    }
    Place(pHintLabel, 0.04, 0.62, 0.96, 0.70);
    Place(pInput, 0.04, 0.74, 0.74, 0.90);
    Place(pAddButton, 0.78, 0.74, 0.96, 0.90);
}

void GLTagEditor::ApplyStyling()
{
    if (GLTextInput* In = pInput) {
        In->Placeholder = Placeholder;
        In->BorderWidth = 4.0;
        In->PaddingPx = 10.0;
        CopyRGB(In->pBackColor, 0.08f, 0.11f, 0.18f);
        CopyRGB(In->pBorderColor, 0.56f, 0.66f, 0.84f);
        CopyRGB(In->pTextColor, 0.97f, 0.98f, 1.0f);
        CopyRGB(In->pPlaceholderColor, 0.68f, 0.74f, 0.82f);
    }
    if (GLButton* B = pAddButton) {
        B->sText = AddButtonText;
        B->BorderWidth = 4.0;
        B->TextPaddingPx = 10.0;
        GLComposite::ButtonColours(B, {0.18f, 0.34f, 0.56f, 1.0f}, {0.92f, 0.58f, 0.18f, 1.0f},
                                   {0.70f, 0.78f, 0.92f, 1.0f}, {0.98f, 0.98f, 1.0f, 1.0f});
    }
    if (GLLabel* L = pHintLabel) {
        L->Alignment = GLLabel::AlignLeft;
        L->bHasBackground = false;
        L->bHasBorder = false;
        L->FontPx = 13;
        L->sText = "Click a tag chip to remove.";
        CopyRGB(L->pTextColor, 0.94f, 0.90f, 0.34f);
    }
}
