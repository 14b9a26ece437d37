/*
 * Combines a text input and a clear button in a panel and relays their signals as search signals.
 * Init creates and connects the children, after which the text lives only in the input; SetText
 * and GetText go straight to it. Typing, SetText with signals on and the clear button all pass
 * through the same relay on the input's change signal. Render refreshes placeholder and layout
 * before the panel draws.
 */
#include "widgets/glsearchbox.h"

#include <memory>
#include <string>

#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gltextinput.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kInputKey = 0;
// The two keys must differ, since Init uses them to fetch each child back from the panel.
constexpr int kClearKey = 1;
constexpr int kInputId = 26000;
constexpr int kClearId = 26001;

// Single-precision placements, widened as they always were.
constexpr double kInputRight = double(0.83f);
// The widening is visible in the value: 0.85f becomes about 0.85000002, not the double 0.85.
constexpr double kClearLeft = double(0.85f);

} // namespace

GLSearchBox::GLSearchBox() = default;

GLSearchBox::GLSearchBox(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLSearchBox::~GLSearchBox() = default;

bool GLSearchBox::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.96f}, {0.70f, 0.78f, 0.92f, 1.0f}, 6.0, false);
    GapPx = 6.0;

    AddChild(kInputKey, std::make_unique<GLTextInput>(kInputId), true);
    // The panel received the child through a unique_ptr, so pInput only observes it and must not
    // be deleted here.
    pInput = dynamic_cast<GLTextInput*>(GetChild(kInputKey));
    AddChild(kClearKey, std::make_unique<GLButton>(kClearId), true);
    pClearButton = dynamic_cast<GLButton*>(GetChild(kClearKey));

    // Needs both child pointers, so it has to follow the AddChild calls.
    ApplyStyling();
    UpdateLayout();
    if (pInput) {
        pInput->Placeholder = Placeholder;
        // An empty text emits two signals, first the change and then the clearing, however the
        // text became empty.
        pInput->SignalTextChanged.connect([this](const std::string& Text) {
            SignalSearchChanged.emit(Text);
            if (Text.empty())
                SignalSearchCleared.emit();
        });
        pInput->SignalSubmitted.connect([this](const std::string& Text) { SignalSearchSubmitted.emit(Text); });
    }
    if (pClearButton)
        pClearButton->SignalButtonClick.connect([this] { ClearFromButton(); });
    return true;
}

void GLSearchBox::Destroy()
{
    // Cleared before the base tears down, so no later call reaches a child through an old pointer.
    // ClearFromButton also recognises a destroyed box by this null.
    pInput = nullptr;
    pClearButton = nullptr;
    GLPanel::Destroy();
}

void GLSearchBox::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    // Placeholder is a plain field without a setter, so copying it on each draw is what makes a
    // later change visible.
    if (pInput)
        pInput->Placeholder = Placeholder;
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLSearchBox::SetText(const std::string& Text, bool bEmitSignal)
{
    // Before Init and after Destroy the text is dropped without notice, and GetText returns an
    // empty string.
    if (pInput)
        pInput->SetText(Text, bEmitSignal);
}

std::string GLSearchBox::GetText() const
{
    return pInput ? pInput->Text : std::string();
}

void GLSearchBox::ClearFromButton()
{
    // Kept in a local so that it can be compared with pInput after the slots have run.
    GLTextInput* Input = pInput;
    if (!Input)
        return;
    const bool bHadText = !Input->Text.empty();
    // Through the relay: changed with the empty text, then cleared.
    Input->SetText(std::string(), true);
    // A slot may have destroyed the box meanwhile.
    if (pInput != Input)
        return;
    Input->TakeKeyboardFocus();
    if (bHadText)
        SignalSearchCleared.emit();
}

void GLSearchBox::ApplyStyling()
{
    using GLWidgetDraw::CopyRGB;
    if (GLTextInput* I = pInput) {
        I->Placeholder = Placeholder;
        I->BorderWidth = 4.0;
        I->PaddingPx = 10.0;
        CopyRGB(I->pBackColor, 0.08f, 0.11f, 0.18f);
        CopyRGB(I->pBorderColor, 0.52f, 0.62f, 0.78f);
        CopyRGB(I->pTextColor, 0.97f, 0.98f, 1.00f);
        CopyRGB(I->pPlaceholderColor, 0.66f, 0.72f, 0.80f);
    }
    if (GLButton* B = pClearButton) {
        B->sText = "Clear";
        B->BorderWidth = 4.0;
        B->TextPaddingPx = 6.0;
        GLComposite::ButtonColours(B, {0.22f, 0.26f, 0.36f, 1.0f}, {0.92f, 0.56f, 0.18f, 1.0f},
                                   {0.68f, 0.76f, 0.92f, 1.0f}, {0.98f, 0.98f, 1.00f, 1.0f});
    }
}

void GLSearchBox::UpdateLayout()
{
    // The input ends at 0.83 and the button begins at 0.85, which leaves 0.02 between them.
    GLComposite::Place(pInput, 0.0, 0.0, kInputRight, 1.0);
    GLComposite::Place(pClearButton, kClearLeft, 0.0, 1.0, 1.0);
}
