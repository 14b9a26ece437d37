#pragma once
// GLPropertySection: one titled, collapsible block of an inspector form. A header button
// ("v " or "> " and the title; key 0, id 39000) folds it open or shut; an enable toggle
// ("Live" / "Mute"; key 1, id 39001) switches it live or muted; the content panel below (key
// 2, id 39002) holds the owner's widgets, hidden while collapsed and inactive while muted. A
// muted panel still passes keys on to its children, so an editor inside that already has the
// focus keeps taking keys. Restyled and laid out again every frame; saves "expanded" and
// "section_enabled". GUI thread only.
#include <string>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLToggleButton;

class GLPropertySection : public GLPanel
{
public:
    GLPropertySection();
    explicit GLPropertySection(int iChildWindowID);
    ~GLPropertySection() override;

    // The panel dressed, the three children created, styled, placed and connected.
    bool Init() override;
    // Observers cleared, then the panel's Destroy.
    void Destroy() override;
    // Restyles, rebuilds the header text and lays out, then draws as a panel (the two-argument
    // form reaches it too).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    // The panel's, then the toggle, header and content panel follow the two flags again: a
    // saved child state cannot hide an expanded section's content or uncheck a live toggle.
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    // "expanded" and "section_enabled", both booleans.
    void SerializeExtraState(json& j) const override;
    // Boolean keys only; silent.
    void ApplyExtraState(const json& j) override;

    // The header text follows at once.
    void SetTitle(const std::string& NewTitle);
    // An unchanged value only re-runs the layout; a change emits when asked.
    void SetExpanded(bool bNewExpanded, bool bEmitSignal);
    void SetSectionEnabled(bool bEnabled, bool bEmitSignal);
    // Null before Init and after Destroy.
    GLPanel* GetContentPanel() { return pContentPanel; }

    std::string Title = "Section";
    bool bExpanded = true;
    bool bSectionEnabled = true;
    // Read at every layout.
    bool bShowEnableToggle = true;
    Signal<bool> SignalExpandedChanged;
    Signal<bool> SignalEnabledChanged;

private:
    void ApplyStyling();
    void UpdateLayout();
    void UpdateHeaderText();
    // Toggle checked as enabled, header text, layout.
    void SyncChildren();

    // Observers of the children the panel owns.
    GLButton* pHeaderButton = nullptr;
    GLToggleButton* pEnableToggle = nullptr;
    GLPanel* pContentPanel = nullptr;
};
