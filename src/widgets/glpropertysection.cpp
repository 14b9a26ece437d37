/*
 * Keeps a header button, an enable toggle and a content panel in step with two flags, expanded and
 * enabled. The flags are the truth and the children only mirror them: a click goes to a setter,
 * which stores the flag, updates the children and emits last. Loading saved state writes the flags
 * directly and then refreshes the children without emitting. Each frame derives style, header text
 * and layout from the flags again before drawing, so a direct write to a public field also shows,
 * but without a signal.
 */
#include "widgets/glpropertysection.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/glcomposite.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kHeaderKey = 0;
constexpr int kToggleKey = 1;
constexpr int kContentKey = 2;
constexpr int kFirstId = 39000;

} // namespace

GLPropertySection::GLPropertySection() = default;

GLPropertySection::GLPropertySection(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLPropertySection::~GLPropertySection() = default;

bool GLPropertySection::Init()
{
    GLPanel::Init();
    GLComposite::DressOverlay(*this, 0.0, 0.0);
    BorderWidth = 4.0;

    AddChild(kHeaderKey, std::make_unique<GLButton>(kFirstId + kHeaderKey), true);
    AddChild(kToggleKey, std::make_unique<GLToggleButton>(kFirstId + kToggleKey), true);
    AddChild(kContentKey, std::make_unique<GLPanel>(kFirstId + kContentKey), true);
    // Fetched back by key as plain observers. The cast gives null if no child of that type is
    // there, which is why later uses test the pointers.
    pHeaderButton = dynamic_cast<GLButton*>(GetChild(kHeaderKey));
    pEnableToggle = dynamic_cast<GLToggleButton*>(GetChild(kToggleKey));
    pContentPanel = dynamic_cast<GLPanel*>(GetChild(kContentKey));

    ApplyStyling();
    UpdateHeaderText();
    UpdateLayout();
    // Connected after the first styling and layout, so nothing done while setting up can reach the
    // setters. The header asks for the opposite of the current flag, while the toggle passes on
    // its own new state.
    if (pHeaderButton)
        pHeaderButton->SignalButtonClick.connect([this] { SetExpanded(!bExpanded, true); });
    if (pEnableToggle)
        pEnableToggle->SignalToggled.connect([this](bool bChecked) { SetSectionEnabled(bChecked, true); });
    return true;
}

void GLPropertySection::Destroy()
{
    // Cleared before the children are destroyed, so that a later SetTitle or SetExpanded finds
    // null instead of a dead widget.
    pHeaderButton = nullptr;
    pEnableToggle = nullptr;
    pContentPanel = nullptr;
    GLPanel::Destroy();
}

void GLPropertySection::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    // Styling runs on every frame, so colours, captions or borders set on these three children
    // from outside last only until the next draw. Changes to the owner's widgets inside the
    // content panel are not touched here.
    ApplyStyling();
    UpdateHeaderText();
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLPropertySection::SerializeExtraState(json& j) const
{
    j["expanded"] = bExpanded;
    j["section_enabled"] = bSectionEnabled;
}

void GLPropertySection::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    // The base call may restore the children's own saved state, so the flags are pushed onto them
    // afterwards; the other order would let that state win.
    GLPanel::ApplyState(j, ApplyChild);
    SyncChildren();
}

void GLPropertySection::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        const auto Expanded = j.find("expanded");
        // The type is checked first because get<bool> throws on anything but a boolean. A missing
        // key, or a value such as 1 or "true", leaves the flag as it was.
        if (Expanded != j.end() && Expanded->is_boolean())
            bExpanded = Expanded->get<bool>();
        const auto Enabled = j.find("section_enabled");
        if (Enabled != j.end() && Enabled->is_boolean())
            bSectionEnabled = Enabled->get<bool>();
    }
    SyncChildren();
}

void GLPropertySection::SyncChildren()
{
    // Follows the flag after a load without going through SetSectionEnabled, so
    // SignalEnabledChanged stays quiet.
    if (pEnableToggle)
        pEnableToggle->SetChecked(bSectionEnabled, false);
    UpdateHeaderText();
    UpdateLayout();
}

void GLPropertySection::SetTitle(const std::string& NewTitle)
{
    // May be called before Init: the title is stored, and Init writes it to the button once that
    // exists.
    Title = NewTitle;
    UpdateHeaderText();
}

void GLPropertySection::SetExpanded(bool bNewExpanded, bool bEmitSignal)
{
    if (bNewExpanded == bExpanded) {
        UpdateLayout();
        return;
    }
    // The flag, header and layout are settled before the signal goes out, so a handler sees the
    // section in its new state.
    bExpanded = bNewExpanded;
    UpdateHeaderText();
    UpdateLayout();
    if (bEmitSignal)
        SignalExpandedChanged.emit(bExpanded);
}

void GLPropertySection::SetSectionEnabled(bool bEnabled, bool bEmitSignal)
{
    // Also ends the round trip early if setting the toggle leads back here with the value already
    // stored.
    if (bEnabled == bSectionEnabled) {
        UpdateLayout();
        return;
    }
    bSectionEnabled = bEnabled;
    if (pEnableToggle)
        pEnableToggle->SetChecked(bSectionEnabled, false);
    UpdateLayout();
    if (bEmitSignal)
        SignalEnabledChanged.emit(bSectionEnabled);
}

void GLPropertySection::UpdateHeaderText()
{
    if (pHeaderButton)
        pHeaderButton->sText = (bExpanded ? "v " : "> ") + Title;
}

void GLPropertySection::ApplyStyling()
{
    if (GLButton* H = pHeaderButton) {
        H->Alignment = GLButton::TextAlignLeft;
        H->TextPaddingPx = 12.0;
        GLThemeStyles::ApplyButtonPalette(H, GLColor(0.16f, 0.22f, 0.34f, 1.0f), GLColor(0.92f, 0.58f, 0.18f, 1.0f), nullptr,
                                    nullptr);
    }
    if (GLToggleButton* T = pEnableToggle) {
        T->sTextOn = "Live";
        T->sTextOff = "Mute";
        T->IndicatorRatio = 0.2;
        T->SetChecked(bSectionEnabled, false);
        GLThemeStyles::ApplyTogglePalette(T, GLColor(0.18f, 0.40f, 0.24f, 1.0f), GLColor(0.28f, 0.18f, 0.18f, 1.0f), nullptr);
    }
    if (GLPanel* C = pContentPanel) {
        C->bHasBackground = C->bHasBorder = true;
        C->bClipChildren = false;
        C->BorderWidth = 3.0;
        C->PaddingPx = 0.0;
        C->GapPx = 0.0;
        GLWidgetDraw::CopyRGB(C->pBackgroundColor, 0.04f, 0.07f, 0.12f);
        GLWidgetDraw::CopyRGB(C->pBorderColor, 0.44f, 0.58f, 0.76f);
    }
}

void GLPropertySection::UpdateLayout()
{
    // The header stops at 0.72 to leave room for the toggle from 0.75 on, and widens to the
    // toggle's right edge at 0.97 when that is hidden.
    GLComposite::Place(pHeaderButton, 0.03, 0.05, bShowEnableToggle ? 0.72 : 0.97,
                       0.20);
    GLComposite::Place(pEnableToggle, 0.75, 0.05, 0.97, 0.20);
    // Hiding the toggle does not change the enabled flag: a muted section stays muted with no
    // toggle on show.
    if (pEnableToggle)
        pEnableToggle->bVisible = pEnableToggle->bActive = bShowEnableToggle;
    GLComposite::Place(pContentPanel, 0.03, 0.27, 0.97, 0.95);
    if (pContentPanel) {
        pContentPanel->bVisible = bExpanded;
        // Expanded and muted leaves the content visible but inactive; collapsed makes it both
        // hidden and inactive, whatever the enabled flag says.
        pContentPanel->bActive = bExpanded && bSectionEnabled;
    }
}
