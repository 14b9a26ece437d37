#include "widgets/glcommandpalette.h"

#include <algorithm>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/glstringlistmodel.h"
#include "widgets/gltextinput.h"
#include "widgets/glwidget_draw.h"

namespace {

enum Key : int
{
    kTriggerKey = 0,
    kSearchKey = 1,
    kListKey = 2,
    kScrollKey = 3,
    kHintKey = 4,
    kEmptyKey = 5,
};
constexpr int kFirstId = 35000;

const char* const kDefaultHint = "Type to filter commands. Enter activates the selected result. Esc closes.";
const char* const kHintSeparator = "  |  ";

// Placement constants are single-precision values, widened.
void PlaceF(GLChildWindow* Child, float X1, float Y1, float X2, float Y2, bool bVisible, bool bActive)
{
    if (!Child)
        return;
    GLComposite::Place(Child, double(X1), double(Y1), double(X2), double(Y2));
    Child->bVisible = bVisible;
    Child->bActive = bActive;
}

void TextRGB(GLColor* To, const GLColor& From)
{
    GLWidgetDraw::CopyRGB(To, From.R, From.G, From.B);
}

} // namespace

GLCommandPalette::GLCommandPalette() : pFilteredModel(std::make_shared<GLStringListModel>()) {}

GLCommandPalette::GLCommandPalette(int iChildWindowID)
    : GLPanel(iChildWindowID), pFilteredModel(std::make_shared<GLStringListModel>())
{
}

GLCommandPalette::~GLCommandPalette() = default;

bool GLCommandPalette::Init()
{
    GLPanel::Init();
    GLComposite::DressOverlay(*this, 0.0, 0.0);
    if (pBackgroundColor)
        pBackgroundColor->Alpha = 0.97f;
    BorderWidth = 4.0;

    AddChild(kTriggerKey, std::make_unique<GLButton>(kFirstId + kTriggerKey), true);
    AddChild(kSearchKey, std::make_unique<GLSearchBox>(kFirstId + kSearchKey), true);
    AddChild(kListKey, std::make_unique<GLListBox>(kFirstId + kListKey), true);
    AddChild(kScrollKey, std::make_unique<GLScrollBarV>(kFirstId + kScrollKey), true);
    AddChild(kHintKey, std::make_unique<GLLabel>(kFirstId + kHintKey), true);
    AddChild(kEmptyKey, std::make_unique<GLLabel>(kFirstId + kEmptyKey), true);
    pTriggerButton = dynamic_cast<GLButton*>(GetChild(kTriggerKey));
    pSearchBox = dynamic_cast<GLSearchBox*>(GetChild(kSearchKey));
    pListBox = dynamic_cast<GLListBox*>(GetChild(kListKey));
    pScrollBar = dynamic_cast<GLScrollBarV*>(GetChild(kScrollKey));
    pHintLabel = dynamic_cast<GLLabel*>(GetChild(kHintKey));
    pEmptyLabel = dynamic_cast<GLLabel*>(GetChild(kEmptyKey));

    if (!pFilteredModel)
        pFilteredModel = std::make_shared<GLStringListModel>();
    if (pListBox) {
        pListBox->SetModel(pFilteredModel);
        pListBox->AttachScrollBar(pScrollBar);
        pListBox->VisibleRows = 7;
        pListBox->MouseWheelRows = 1;
    }

    if (pTriggerButton)
        pTriggerButton->SignalButtonClick.connect([this] { Open(); });
    if (pSearchBox) {
        pSearchBox->SignalSearchChanged.connect([this](const std::string&) { UpdateFilteredItems(); });
        pSearchBox->SignalSearchSubmitted.connect([this](const std::string&) { ActivateSelectedCommand(); });
    }
    if (pListBox) {
        pListBox->SignalSelectionChanged.connect([this](int) {
            if (pHintLabel)
                pHintLabel->sText = HintTextForSelected();
        });
        pListBox->SignalItemActivated.connect([this](int) { ActivateSelectedCommand(); });
    }

    ApplyStyling();
    UpdateLayout();
    UpdateFilteredItems();
    Close();
    return true;
}

void GLCommandPalette::Destroy()
{
    pTriggerButton = nullptr;
    pSearchBox = nullptr;
    pListBox = nullptr;
    pScrollBar = nullptr;
    pHintLabel = nullptr;
    pEmptyLabel = nullptr;
    pFilteredModel.reset();
    GLPanel::Destroy();
}

void GLCommandPalette::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                              double DeltaY)
{
    ApplyStyling();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLCommandPalette::EventMouseClick(int ButtonID, double x, double y)
{
    if (bOpen && ButtonID == 0 && !GLChildWindow::ContainsPoint(x, y)) {
        Close();
        return;
    }
    GLPanel::EventMouseClick(ButtonID, x, y);
}

void GLCommandPalette::SerializeState(json& j, const StateSerializer&) const
{
    j = nullptr;
}

bool GLCommandPalette::ContainsPoint(double X, double Y) const
{
    if (bOpen && pParentGLWindow) {
        const GLWindow& W = *pParentGLWindow;
        const double Top = W.bHasTitleBar ? W.Y1 - W.TitleBarHeight : W.Y1;
        return W.X1 <= X && X <= W.X2 && W.Y2 <= Y && Y <= Top;
    }
    return GLPanel::ContainsPoint(X, Y);
}

bool GLCommandPalette::HandleGlobalKey(int KeySym, bool, bool, bool)
{
    using namespace sdl_compat;
    if (!bOpen)
        return false;
    switch (static_cast<SDL_Keycode>(KeySym)) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        ActivateSelectedCommand();
        return true;
    case SDLK_ESCAPE:
        Close();
        return true;
    case SDLK_DOWN:
        StepSelection(1);
        return true;
    case SDLK_UP:
        StepSelection(-1);
        return true;
    default:
        return false;
    }
}

void GLCommandPalette::StepSelection(int Step)
{
    const int Count = static_cast<int>(FilteredIndices.size());
    if (!pListBox || Count == 0)
        return;
    const int Current = pListBox->SelectedIndex;
    // No selection: Down starts before row 0, Up at row 0; both land on row 0.
    const int From = Current < 0 ? (Step > 0 ? -1 : 0) : Current;
    pListBox->SetSelectedIndex(std::clamp(From + Step, 0, Count - 1), false);
    if (pHintLabel)
        pHintLabel->sText = HintTextForSelected();
}

void GLCommandPalette::SetCommands(const std::vector<Command>& NewCommands)
{
    Commands = NewCommands;
    UpdateFilteredItems();
}

void GLCommandPalette::Open()
{
    if (bOpen)
        return;
    bOpen = true;
    UpdateLayout();
    if (pSearchBox) {
        pSearchBox->SetText(std::string(), false);
        if (GLTextInput* Input = pSearchBox->GetInput())
            Input->TakeKeyboardFocus();
    }
    UpdateFilteredItems();
    SignalPaletteOpened.emit();
}

void GLCommandPalette::Close()
{
    if (!bOpen) {
        UpdateLayout();
        return;
    }
    bOpen = false;
    UpdateLayout();
    if (pSearchBox)
        if (GLTextInput* Input = pSearchBox->GetInput())
            Input->bHasFocus = false;
    SignalPaletteClosed.emit();
}

void GLCommandPalette::UpdateFilteredItems()
{
    if (!pFilteredModel)
        pFilteredModel = std::make_shared<GLStringListModel>();
    const std::string Query = pSearchBox ? GLComposite::FoldAscii(pSearchBox->GetText()) : std::string();
    FilteredIndices.clear();
    std::vector<std::string> Texts;
    std::string Haystack;
    for (size_t i = 0; i < Commands.size(); ++i) {
        const Command& Cmd = Commands[i];
        if (!Cmd.bEnabled)
            continue;
        if (!Query.empty()) {
            Haystack.assign(Cmd.Label).append(1, ' ').append(Cmd.Keywords).append(1, ' ').append(Cmd.Category);
            GLComposite::FoldAsciiInPlace(Haystack);
            if (Haystack.find(Query) == std::string::npos)
                continue;
        }
        FilteredIndices.push_back(static_cast<int>(i));
        Texts.push_back(DisplayTextForCommand(Cmd));
    }
    pFilteredModel->SetItems(Texts);
    const bool bAny = !FilteredIndices.empty();
    if (pListBox) {
        pListBox->SetModel(pFilteredModel);
        pListBox->SetSelectedIndex(bAny ? 0 : -1, false);
        pListBox->ScrollIndex = 0;
        pListBox->ClampView();
    }
    if (pHintLabel)
        pHintLabel->sText = HintTextForSelected();
    if (pEmptyLabel)
        pEmptyLabel->bVisible = !bAny && bOpen;
}

void GLCommandPalette::ActivateSelectedCommand()
{
    if (!pListBox)
        return;
    const int Row = pListBox->SelectedIndex;
    if (Row < 0 || Row >= static_cast<int>(FilteredIndices.size()))
        return;
    // Copies: a slot may replace the commands.
    const Command Chosen = Commands[static_cast<size_t>(FilteredIndices[static_cast<size_t>(Row)])];
    SignalCommandTriggered.emit(Chosen.ID, Chosen.Label);
    Close();
}

std::string GLCommandPalette::DisplayTextForCommand(const Command& Cmd)
{
    if (Cmd.Category.empty())
        return Cmd.Label;
    return Cmd.Label + " [" + Cmd.Category + "]";
}

std::string GLCommandPalette::HintTextForSelected() const
{
    const int Row = pListBox ? pListBox->SelectedIndex : -1;
    if (Row < 0 || Row >= static_cast<int>(FilteredIndices.size()))
        return kDefaultHint;
    const Command& Cmd = Commands[static_cast<size_t>(FilteredIndices[static_cast<size_t>(Row)])];
    std::string Hint = Cmd.Label;
    if (!Cmd.Category.empty())
        Hint.append(kHintSeparator).append(Cmd.Category);
    if (!Cmd.Keywords.empty())
        Hint.append(kHintSeparator).append(Cmd.Keywords);
    return Hint;
}

void GLCommandPalette::ApplyStyling()
{
    if (GLButton* B = pTriggerButton) {
        B->sText = TriggerText;
        B->TextPaddingPx = 12.0;
        GLThemeStyles::ApplyButtonPalette(B, GLColor(0.18f, 0.30f, 0.54f, 1.0f), GLColor(0.92f, 0.58f, 0.18f, 1.0f),
                                    nullptr, nullptr);
    }
    if (pSearchBox)
        pSearchBox->Placeholder = SearchPlaceholder;
    if (GLListBox* L = pListBox) {
        L->BorderWidth = 4.0;
        GLWidgetDraw::CopyRGB(L->pBackColor, 0.08f, 0.10f, 0.17f);
        TextRGB(L->pBorderColor, GLTheme::OverlayBorderColor());
        TextRGB(L->pRowHoverColor, GLTheme::OverlayHoverColor());
        GLWidgetDraw::CopyRGB(L->pRowSelectedColor, 0.26f, 0.44f, 0.74f);
        TextRGB(L->pTextColor, GLTheme::PrimaryTextColor());
        TextRGB(L->pTextSelectedColor, GLTheme::PrimaryTextColor());
    }
    if (GLLabel* H = pHintLabel) {
        H->Alignment = GLLabel::AlignLeft;
        H->bHasBackground = H->bHasBorder = false;
        H->FontPx = 15;
        TextRGB(H->pTextColor, GLTheme::SemanticAccent(GLTheme::ToneWarning));
    }
    if (GLLabel* E = pEmptyLabel) {
        E->Alignment = GLLabel::AlignCenter;
        E->bHasBackground = E->bHasBorder = false;
        E->FontPx = 16;
        TextRGB(E->pTextColor, GLTheme::MutedTextColor());
        E->sText = "No matching commands";
    }
}

void GLCommandPalette::UpdateLayout()
{
    const bool bAny = !FilteredIndices.empty();
    PlaceF(pTriggerButton, 0.05f, 0.12f, 0.95f, 0.26f, !bOpen, !bOpen);
    PlaceF(pSearchBox, 0.04f, 0.06f, 0.96f, 0.18f, bOpen, bOpen);
    PlaceF(pListBox, 0.04f, 0.22f, 0.90f, 0.78f, bOpen, bOpen);
    PlaceF(pScrollBar, 0.92f, 0.22f, 0.97f, 0.78f, bOpen, bOpen);
    PlaceF(pHintLabel, 0.05f, 0.82f, 0.95f, 0.90f, bOpen, false);
    PlaceF(pEmptyLabel, 0.12f, 0.44f, 0.82f, 0.56f, bOpen && !bAny, false);
}
