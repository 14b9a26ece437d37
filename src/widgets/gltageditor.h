#pragma once
// GLTagEditor: an ordered set of short text tags shown as chips ("tag -") that remove their
// tag when clicked, a hint line, and a text input with an "Add" button that takes a new tag on
// Enter or a click. Tags are trimmed of C white space, unique and case-sensitive. A composite
// panel: input, button and hint under keys 1..3 (ids 38000..38002), chip i under key 1000 + i
// (id 39100 + i), rebuilt on every change, also from a chip's own click: the panel retires
// the old chips, so the clicked one lives until its click returns. The tags are not saved.
// GUI thread only.
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLTextInput;

class GLTagEditor : public GLPanel
{
public:
    GLTagEditor();
    explicit GLTagEditor(int iChildWindowID);
    ~GLTagEditor() override;

    // The panel dressed, the input, button and hint, and chips for tags set before.
    bool Init() override;
    // Observers and tags cleared, then the panel's Destroy.
    void Destroy() override;
    // Restyles and lays out, then the panel's placement in the host window.
    void Render(double DeltaX, double DeltaY) override;
    using GLPanel::Render;

    // Blank texts and duplicates are dropped; one SignalTagsChanged when asked, changed or not.
    void SetTags(const std::vector<std::string>& NewTags, bool bEmitSignal);
    const std::vector<std::string>& GetTags() const { return Tags; }
    // False for a blank or present tag. Emits SignalTagAdded, then SignalTagsChanged.
    bool AddTag(const std::string& TagText, bool bEmitSignal);
    // False for a tag not present. Emits SignalTagRemoved, then SignalTagsChanged.
    bool RemoveTag(const std::string& TagText, bool bEmitSignal);

    std::string Placeholder = "Add tag";
    std::string AddButtonText = "Add";
    Signal<> SignalTagsChanged;
    Signal<std::string> SignalTagAdded;
    Signal<std::string> SignalTagRemoved;

    // Chip width as a fraction of the inner width: 0.08 + 0.018 per byte, at most 0.30.
    static double ChipWidth(const std::string& Tag);

private:
    static const int kInputKey = 1;
    static const int kAddButtonKey = 2;
    static const int kHintLabelKey = 3;
    static const int kFirstTagKey = 1000;

    void ApplyStyling();
    void UpdateLayout();
    void RebuildTagButtons();
    // Leading and trailing isspace bytes removed; nothing else changed.
    std::string NormalizeTag(const std::string& Text) const;
    // Adds the input's text; clears the input on success; the input keeps the focus.
    void SubmitInputTag();

    GLTextInput* pInput = nullptr;
    GLButton* pAddButton = nullptr;
    GLLabel* pHintLabel = nullptr;
    std::vector<std::string> Tags;
};
