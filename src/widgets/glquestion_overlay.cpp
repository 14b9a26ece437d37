/*
 * Shows a question with one button per answer and reports the index chosen. Init builds a hidden
 * frame of title, text and an empty button row; Ask fills it and makes it visible. A click and an
 * answering key both end in Answer, which hides the overlay and then emits. Visibility is the one
 * sign that a question is open: key handling, text input, answering and drawing all test it first.
 */
#include "widgets/glquestion_overlay.h"

#include <cctype>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "ui/glpanel_layout_utils.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltheme_styles.h"

namespace {

constexpr int kQuestionBoxKey = 0;
// These number the box's children, while the box itself is a child of the overlay, so the two
// zeros do not collide.
constexpr int kQuestionTitleKey = 0, kQuestionTextKey = 1, kQuestionRowKey = 2;
constexpr int kQuestionFirstId = 9600;

} // namespace

bool GLQuestionOverlay::Init()
{
    if (!GLPanel::Init())
        return false;
    SX1 = 0.0, SY1 = 0.0, SX2 = 1.0, SY2 = 1.0;
    *pBackgroundColor = GLColor(0.02f, 0.03f, 0.05f, 0.68f);
    bHasBackground = true;
    bHasBorder = false;
    bClipChildren = false;
    bAutoLayout = false;
    // Hidden from the start, so an overlay that has not been asked anything draws nothing and lets
    // keys and text pass.
    bVisible = false;

    pBox = EmplaceChild<GLPanel>(kQuestionBoxKey, kQuestionFirstId);
    // Centred in the overlay, 0.68 of its width and 0.46 of its height.
    pBox->SX1 = 0.16, pBox->SX2 = 0.84, pBox->SY1 = 0.27, pBox->SY2 = 0.73;
    // Opaque: the text beneath would show through between the lines.
    *pBox->pBackgroundColor = GLColor(0.08f, 0.11f, 0.17f, 1.0f);
    pBox->bHasBackground = true;
    pBox->bHasBorder = true;
    pBox->BorderWidth = 3.0;
    *pBox->pBorderColor = GLColor(0.86f, 0.74f, 0.28f, 1.0f);
    pBox->bClipChildren = true;
    pBox->bAutoLayout = true;
    pBox->Layout = LayoutVertical;
    pBox->PaddingPx = 16.0;
    pBox->GapPx = 10.0;
    // Plain text at the theme's sizes: the box is the frame, and a size following the
    // label's height would not leave room for a wrapped sentence.
    pTitleLabel = pBox->EmplaceChild<GLLabel>(kQuestionTitleKey, kQuestionFirstId + 1);
    pTextLabel = pBox->EmplaceChild<GLLabel>(kQuestionTextKey, kQuestionFirstId + 2);
    for (GLLabel* Label : {pTitleLabel, pTextLabel}) {
        Label->bScaleFontWithControl = false;
        Label->bElideLines = true;
        Label->PaddingPx = 4.0;
        *Label->pTextColor = GLTheme::PrimaryTextColor();
    }
    pTitleLabel->FontPx = GLTheme::ScaleTextPx(20, 10, 48);
    pTextLabel->FontPx = GLTheme::ScaleTextPx(16, 9, 40);
    pTextLabel->bWrapText = true;
    pTextLabel->VerticalAlignment = GLLabel::VerticalAlignTop;
    pButtonRow = GLPanelLayout::EmplaceRow(pBox, kQuestionRowKey, kQuestionFirstId + 3, 12.0, 0.0);
    pButtonRow->bHasBorder = false;
    pBox->SetChildLayoutFixedPx(kQuestionTitleKey, 30.0);
    // The title and the button row have fixed heights, and the text alone carries a weight, so it
    // takes the height that is left.
    pBox->SetChildLayoutWeight(kQuestionTextKey, 1.0);
    pBox->SetChildLayoutFixedPx(kQuestionRowKey, 34.0);
    return true;
}

void GLQuestionOverlay::Destroy()
{
    // These all point into the child tree the base call tears down. With the button row null, Ask
    // does nothing until Init has run again.
    pBox = nullptr;
    pTitleLabel = pTextLabel = nullptr;
    pButtonRow = nullptr;
    Buttons.clear();
    GLPanel::Destroy();
}

void GLQuestionOverlay::Ask(const std::string& QuestionTitle, const std::string& QuestionText,
                            const std::vector<std::string>& QuestionAnswers, int CancelIndex)
{
    // Refused before anything changes, so a question already on show stays as it is. Otherwise a
    // new question replaces the open one, and no answer is emitted for the old.
    if (!pButtonRow || QuestionAnswers.empty())
        return;
    Title = QuestionTitle;
    Text = QuestionText;
    Answers = QuestionAnswers;
    const int Count = static_cast<int>(Answers.size());
    // With three answers, a cancel index of 1 is kept, while -1 or 3 becomes 2, the last one.
    CancelAnswer = CancelIndex >= 0 && CancelIndex < Count ? CancelIndex : Count - 1;
    pTitleLabel->sText = Title;
    pTextLabel->sText = Text;
    // The row is built again: a button's own click may have asked this question.
    pButtonRow->ClearChildren();
    // These point at the buttons just cleared from the row, so pointers obtained from AnswerButton
    // do not outlast the next Ask either.
    Buttons.clear();
    for (int I = 0; I < Count; ++I) {
        GLButton* Button = pButtonRow->EmplaceChild<GLButton>(I, kQuestionFirstId + 10 + I);
        Button->sText = Answers[static_cast<std::size_t>(I)];
        GLThemeStyles::ApplyEditorButtonStyle(Button);
        pButtonRow->SetChildLayoutWeight(I, 1.0);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        Button->SignalButtonClick.connect([this, I] { Answer(I); });
        Buttons.push_back(Button);
    }
    bVisible = true;
    bActive = true;
    Damage();
}

void GLQuestionOverlay::Dismiss()
{
    // A second call asks for no redraw. The texts and answers stay readable after hiding; only the
    // visibility changes.
    if (!bVisible)
        return;
    bVisible = false;
    Damage();
}

void GLQuestionOverlay::Answer(int Index)
{
    // The visibility test makes one question give at most one answer: a second click or key after
    // the first finds it hidden.
    if (!bVisible || Index < 0 || Index >= static_cast<int>(Answers.size()))
        return;
    // Hiding must come before the signal. The other way round, a handler that asks a new question
    // would have it hidden again on return.
    Dismiss();
    SignalAnswered.emit(Index);
}

GLButton* GLQuestionOverlay::AnswerButton(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(Buttons.size()) ? Buttons[static_cast<std::size_t>(Index)] : nullptr;
}

int GLQuestionOverlay::AnswerForKey(int KeySym, bool ControlMod, bool AltMod) const
{
    // Control and Alt combinations never pick an answer, but HandleGlobalKey still holds them
    // back.
    if (!bVisible || ControlMod || AltMod)
        return -1;
    if (KeySym == sdl_compat::SDLK_ESCAPE)
        return CancelAnswer;
    if (KeySym == sdl_compat::SDLK_RETURN || KeySym == sdl_compat::SDLK_KP_ENTER)
        return 0;
    if (KeySym < 'a' || KeySym > 'z')
        return -1;
    // The first match wins: with "Save" and "Skip", the s key gives 0, and "Skip" needs its
    // button. The cast to unsigned char is needed because tolower is undefined for negative
    // values, which a non-ASCII first byte can be.
    for (std::size_t I = 0; I < Answers.size(); ++I)
        if (!Answers[I].empty() && std::tolower(static_cast<unsigned char>(Answers[I][0])) == KeySym)
            return static_cast<int>(I);
    return -1;
}

bool GLQuestionOverlay::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)ShiftMod;
    if (!bVisible)
        return false;
    // The result is true even when no answer matched; that is what keeps other keys from the
    // widgets beneath while the question is open.
    if (const int Index = AnswerForKey(KeySym, ControlMod, AltMod); Index >= 0)
        Answer(Index);
    // The window waits for the answer: no other key reaches it.
    return true;
}

bool GLQuestionOverlay::WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const
{
    (void)ShiftMod;
    // Claims just the keys that would answer, so this is narrower than HandleGlobalKey, which
    // takes every key while visible.
    return AnswerForKey(KeySym, ControlMod, AltMod) >= 0;
}

bool GLQuestionOverlay::HandleTextInput(const char* InputText)
{
    (void)InputText;
    return bVisible;
}

void GLQuestionOverlay::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    if (!bVisible)
        return;
    // Over the window's page as a window over another: the box hides what lies under it.
    if (p && p->pRend)
        p->pRend->BeginCoveringLayer();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

// Asks for the whole frame, not just the box, because the dimming covers the parent's full area
// and must appear and vanish with it.
void GLQuestionOverlay::Damage() const
{
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Input);
}
