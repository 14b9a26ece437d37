/*
 * Builds a two-part button out of child widgets and turns their clicks into the panel's own
 * signals. Init creates the children, keeps plain pointers to them and connects their signals; a
 * click on the wide face is passed straight on, while one on the arrow opens the menu, whose
 * choice comes back as an entry ID. The text, entries and width ratio live in the panel itself, so
 * they can be set before the children exist. Render writes text, colours and places into the
 * children again before drawing, so values set directly on a child there last only until the next
 * frame.
 */
#include "widgets/glsplitbutton.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "text/glcolor.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/glcontextmenu.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kPrimaryKey = 0;
constexpr int kArrowKey = 1;
constexpr int kMenuKey = 2;
constexpr int kFirstId = 34000;

using GLComposite::Place;

// One face: centred text, 4 px outline, and the colours' red, green and blue (alphas kept).
void StyleFace(GLButton* B, const std::string& Text, double PaddingPx, const GLColor& Body, const GLColor& Pressed,
               const GLColor& TextColour)
{
    // Lets ApplyStyling run while the faces do not exist, before Init or after Destroy.
    if (!B)
        return;
    B->sText = Text;
    B->Alignment = GLButton::TextAlignCenter;
    B->BorderWidth = 4.0;
    B->TextPaddingPx = PaddingPx;
    GLComposite::ButtonColours(B, Body, Pressed, {0.74f, 0.82f, 0.96f, 1.0f}, TextColour);
}

} // namespace

GLSplitButton::GLSplitButton() = default;

GLSplitButton::GLSplitButton(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLSplitButton::~GLSplitButton() = default;

bool GLSplitButton::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.97f}, {0.68f, 0.76f, 0.92f, 1.0f}, 0.0, false);
    BorderWidth = 4.0;

    AddChild(kPrimaryKey, std::make_unique<GLButton>(kFirstId), true);
    AddChild(kArrowKey, std::make_unique<GLButton>(kFirstId + 1), true);
    AddChild(kMenuKey, std::make_unique<GLContextMenu>(kFirstId + 2), true);
    // The panel took ownership above, so the pointers are fetched back by key; a missing child or
    // one of another type gives null, which the methods below test for.
    pPrimaryButton = dynamic_cast<GLButton*>(GetChild(kPrimaryKey));
    pArrowButton = dynamic_cast<GLButton*>(GetChild(kArrowKey));
    pMenu = dynamic_cast<GLContextMenu*>(GetChild(kMenuKey));

    if (pPrimaryButton && pArrowButton) {
        pPrimaryButton->SignalButtonClick.connect([this] { SignalPrimaryTriggered.emit(); });
        pArrowButton->SignalButtonClick.connect([this] { OpenMenuFromArrow(); });
        if (pMenu)
            pMenu->SignalItemSelected.connect([this](int ID) { SignalMenuTriggered.emit(ID); });
        ApplyStyling();
        UpdateLayout();
        PassItemsToMenu();
    }
    return true;
}

void GLSplitButton::Destroy()
{
    // Cleared first, so nothing can reach a child through these pointers once the panel starts
    // tearing down.
    pPrimaryButton = pArrowButton = nullptr;
    pMenu = nullptr;
    GLPanel::Destroy();
}

void GLSplitButton::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                           double DeltaY)
{
    // Both run ahead of the panel's drawing, so a change to PrimaryText or ArrowWidthRatio shows
    // in this very frame.
    ApplyStyling();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLSplitButton::SetPrimaryText(const std::string& Text)
{
    // Stored as well as copied: ApplyStyling writes PrimaryText over the face's text, so a text
    // set on the face alone would be lost.
    PrimaryText = Text;
    if (pPrimaryButton)
        pPrimaryButton->sText = Text;
}

void GLSplitButton::SetMenuItems(const std::vector<MenuItem>& Items)
{
    MenuItems = Items;
    PassItemsToMenu();
}

void GLSplitButton::PassItemsToMenu()
{
    if (!pMenu)
        return;
    std::vector<GLContextMenu::Item> Entries;
    Entries.reserve(MenuItems.size());
    for (const MenuItem& Item : MenuItems)
        Entries.push_back({Item.ID, Item.Label, Item.bEnabled, false});
    pMenu->SetItems(Entries);
}

void GLSplitButton::OpenMenuFromArrow()
{
    // With no entries a click on the arrow does nothing, rather than open an empty popup.
    if (!pMenu || MenuItems.empty() || !pArrowButton)
        return;
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    pArrowButton->GetInteractiveRect(X1, YTop, X2, YBottom);
    pMenu->OpenAt(X1, YBottom);
}

void GLSplitButton::ApplyStyling()
{
    StyleFace(pPrimaryButton, PrimaryText, 12.0, {0.20f, 0.36f, 0.62f, 1.0f}, {0.96f, 0.58f, 0.18f, 1.0f},
              {0.98f, 0.98f, 1.0f, 1.0f});
    StyleFace(pArrowButton, std::string(1, 'v'), 4.0, {0.16f, 0.24f, 0.40f, 1.0f}, {0.92f, 0.58f, 0.18f, 1.0f},
              {1.0f, 0.92f, 0.28f, 1.0f});
    if (GLContextMenu* M = pMenu) {
        // Popup-only: hidden while closed, so only its popup is ever drawn.
        if (M->bRenderTrigger) {
            // Clearing the flag makes this block run once; later frames leave bVisible and bActive
            // alone unless something sets the flag again.
            M->bRenderTrigger = false;
            if (!M->bOpen)
                M->bVisible = M->bActive = false;
        }
        M->MenuPaddingPx = 12.0;
        M->MenuWidthPx = 220.0;
        M->MenuRowHeightPx = 34.0;
    }
}

void GLSplitButton::UpdateLayout()
{
    // NaN goes to the lower bound rather than through the clamp.
    ArrowWidthRatio = std::isnan(ArrowWidthRatio) ? 0.14 : std::clamp(ArrowWidthRatio, 0.14, 0.40);
    // The faces share one edge: at a ratio of 0.22 the primary covers 0 to 0.78 and the arrow 0.78
    // to 1.
    Place(pPrimaryButton, 0.0, 0.0, 1.0 - ArrowWidthRatio, 1.0);
    Place(pArrowButton, 1.0 - ArrowWidthRatio, 0.0, 1.0, 1.0);
    Place(pMenu, 0.0, 0.0, 1.0, 1.0);
}
