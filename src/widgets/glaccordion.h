#pragma once
// GLAccordion: titled sections stacked vertically. Each section is a full-width header toggle
// ("v " or "> " and its title) over its content panel, shown while the section is open;
// heights are proportions that always fill the accordion. In single-expand mode opening a
// section closes the others. A composite panel: section k's header is the child under key
// 2k (id 26200 + k) and its content the child under 2k + 1. The open state of every section
// is saved as "expanded_sections"; elements saved for sections that do not exist yet are
// kept and applied when AddSection creates them. GUI thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLToggleButton;

class GLAccordion : public GLPanel
{
public:
    struct Section
    {
        std::string Title;
        // Observers of children the panel owns.
        GLToggleButton* pHeader = nullptr;
        GLPanel* pContent = nullptr;
        int HeaderKey = -1;
        int ContentKey = -1;
        double ContentHeightPx = 110.0;
        bool bExpanded = false;
    };

    GLAccordion();
    explicit GLAccordion(int iChildWindowID);
    ~GLAccordion() override;

    // Dresses the panel; creates no child.
    bool Init() override;
    // Forgets the sections, then the panel's Destroy.
    void Destroy() override;
    // Restyles and lays out, then draws as a panel. Windows and panels draw their children
    // through this form; the two-argument one of the panel reaches it too.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    // "expanded_sections": one boolean per section.
    void SerializeExtraState(json& j) const override;
    // Boolean elements open or close their sections silently (single-expand mode not
    // applied); elements past the last section wait for AddSection.
    void ApplyExtraState(const json& j) override;

    // Returns the new section's index. A null content becomes an empty panel with id
    // NextChildID + 1000. The height is not checked.
    int AddSection(const std::string& Title, std::unique_ptr<GLPanel> pContent, bool bExpanded,
                   double ContentHeightPx);
    // Out-of-range indices do nothing. Emits on every call when asked, changed or not.
    void SetSectionExpanded(int Index, bool bExpanded, bool bEmitSignal);
    // Null outside 0..count - 1.
    GLPanel* GetSectionContent(int Index);

    double HeaderHeightPx = 38.0;
    double SectionGapPx = 8.0;
    bool bSingleExpand = false;
    // Section index and its new open state.
    Signal<int, bool> SignalSectionToggled;
    int NextKey = 0;
    int NextChildID = 26200;
    std::vector<Section> Sections;

private:
    void ApplyStyling();
    void UpdateLayout();
    void SyncHeaderTexts();
    // Saved states of sections not yet added, by index (a missing or non-boolean element
    // is left out).
    std::vector<std::pair<size_t, bool>> PendingExpanded;
};
