// The deck panel's undo history: recording a command, replaying it either way between the
// two stacks, and the Undo and Redo buttons' looks.
#include "deck_ui/gldeckpanel.h"

#include "text/glcolor.h"
#include "widgets/glbutton.h"

namespace {

// Red, green and blue to one grey; alpha as it was.
void UndoSetGrey(GLColor* Colour, float Value)
{
    if (!Colour)
        return;
    Colour->R = Colour->G = Colour->B = Value;
}

} // namespace

void DIDuroPanel::PushUndoCommand(std::unique_ptr<UndoCommand> Command)
{
    // A replayed action must not record itself again (nor end the redo chain).
    if (!Command || bApplyingUndoRedo)
        return;
    UndoStack.push_back(std::move(Command));
    while (UndoStack.size() > MaxUndoHistory)
        UndoStack.pop_front();
    RedoStack.clear();
    UpdateUndoRedoButtons();
}

void DIDuroPanel::UpdateUndoRedoButtons()
{
    const auto Update = [this](GLButton* Button, bool bAvailable) {
        if (!Button)
            return;
        Button->bActive = bAvailable;
        // Only the colours follow the stack: the edit row's text size and border stay.
        const int FontPx = Button->FontPx;
        const bool bScaleFont = Button->bScaleFontWithControl;
        const double BorderWidth = Button->BorderWidth, TextPaddingPx = Button->TextPaddingPx;
        const auto Style = [&](bool bActive_) {
            StyleRedButton(Button, bActive_);
            Button->FontPx = FontPx;
            Button->bScaleFontWithControl = bScaleFont;
            Button->BorderWidth = BorderWidth;
            Button->TextPaddingPx = TextPaddingPx;
        };
        if (bAvailable) {
            Style(true);
            return;
        }
        Button->bHasFocus = false;
        Style(false);
        UndoSetGrey(Button->pButtonColor, 0.18f);
        UndoSetGrey(Button->pButtonColorFocussed, 0.22f);
        UndoSetGrey(Button->pButtonColorClicked, 0.22f);
        UndoSetGrey(Button->pTextColor, 0.48f);
    };
    Update(pUndoButton, !UndoStack.empty());
    Update(pRedoButton, !RedoStack.empty());
}

namespace {

// One replay from the back of From: on success the command moves to the back of To, on
// failure it is gone. Word is "Undo" or "Redo".
template <typename Stack, typename Replay, typename Status>
void UndoReplay(Stack& From, Stack& To, bool& bApplying, const char* Word, const char* Empty, Replay&& Call,
                Status&& Say)
{
    if (From.empty()) {
        Say(Empty);
        return;
    }
    auto Command = std::move(From.back());
    From.pop_back();
    bApplying = true;
    const bool bOk = Call(*Command);
    bApplying = false;
    Say(std::string(Word) + (bOk ? ": " : " failed: ") + Command->Name);
    if (bOk)
        To.push_back(std::move(Command));
}

} // namespace

void DIDuroPanel::UndoLastAction()
{
    UndoReplay(
        UndoStack, RedoStack, bApplyingUndoRedo, "Undo", "Nothing to undo.",
        [](UndoCommand& C) { return C.Undo && C.Undo(); }, [this](const std::string& Text) { SetStatus(Text); });
    UpdateUndoRedoButtons();
}

void DIDuroPanel::RedoLastAction()
{
    UndoReplay(
        RedoStack, UndoStack, bApplyingUndoRedo, "Redo", "Nothing to redo.",
        [](UndoCommand& C) { return C.Redo && C.Redo(); }, [this](const std::string& Text) { SetStatus(Text); });
    UpdateUndoRedoButtons();
}
