#pragma once
// GLQuestionOverlay: a question that holds its window until it is answered. It covers its
// parent's area (placed 0..1, taking no place in a linear layout), dims what lies beneath and
// shows a box with a title, a text and one button per answer, left to right. While it asks it
// is the front-most widget over the whole area, so the widgets beneath get no pointer; the
// host window hands it the keys first (HandleGlobalKey, HandleTextInput): Escape gives the
// cancel answer, Return the first, a letter the answer whose caption starts with it, and
// every other key and all text are held back. Hidden until Ask; an answer hides it first and
// is then emitted, so a handler may ask again.

#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;

class GLQuestionOverlay : public GLPanel
{
public:
    using GLPanel::GLPanel;
    bool Init() override;
    void Destroy() override;

    // Shows the question; CancelIndex is the answer Escape gives (the last one when out of
    // range). At least one answer is needed.
    void Ask(const std::string& Title, const std::string& Text, const std::vector<std::string>& Answers,
             int CancelIndex);
    bool IsAsking() const { return bVisible; }
    // Hides it without an answer.
    void Dismiss();
    // Picks the answer as its button does; nothing while not asking or out of range.
    void Answer(int Index);

    const std::string& GetTitle() const { return Title; }
    const std::string& GetText() const { return Text; }
    const std::vector<std::string>& GetAnswers() const { return Answers; }
    // The answer's button, null out of range.
    GLButton* AnswerButton(int Index) const;

    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const override;
    bool HandleTextInput(const char* Text) override;
    bool TakesLinearLayoutPlace() const override { return false; }
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    // The index of the answer given.
    Signal<int> SignalAnswered;

private:
    // The answer a key gives, -1 for none.
    int AnswerForKey(int KeySym, bool ControlMod, bool AltMod) const;
    void Damage() const;

    GLPanel* pBox = nullptr; // owned by the overlay's children
    GLLabel* pTitleLabel = nullptr;
    GLLabel* pTextLabel = nullptr;
    GLPanel* pButtonRow = nullptr;
    std::vector<GLButton*> Buttons;
    std::string Title, Text;
    std::vector<std::string> Answers;
    int CancelAnswer = -1;
};
