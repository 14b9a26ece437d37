#pragma once
// GLInspectorVector: two to four numbers on one line, each a short caption ("X", "Y", "Z",
// "W" by default) and a spin box (-1000..1000, step 0.05, two decimals). Any user change
// reports the whole shown vector. All four pairs always exist (caption i under key 2i, id
// 31000 + i; spin box i under key 2i + 1, id 31010 + i); the dimension count decides how many
// are shown, and hidden ones keep their values. The shown spin boxes are the Tab ring. Laid
// out again every frame; the spin boxes save their values in the panel's children. GUI
// thread only.
#include <array>
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLLabel;
class GLSpinBox;

class GLInspectorVector : public GLPanel
{
public:
    GLInspectorVector();
    explicit GLInspectorVector(int iChildWindowID);
    ~GLInspectorVector() override;

    // The panel dressed; the four pairs created, ranged, connected, styled and placed.
    bool Init() override;
    // Observers cleared, then the panel's Destroy.
    void Destroy() override;
    // Lays out, then draws as a panel (the two-argument form reaches it too).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    // Clamped to 2..4.
    void SetDimensionCount(int NewCount);
    // Non-empty names among the first four replace the captions' texts.
    void SetComponentLabels(const std::vector<std::string>& NewLabels);
    // The shown components' values; empty before Init.
    std::vector<double> GetValues() const;
    // Missing elements count as 0, extra ones are ignored; each spin box clamps its own. With
    // bEmitSignal SignalVectorChanged fires, changed or not.
    void SetValues(const std::vector<double>& Values, bool bEmitSignal);

    // Components shown; kept within 2..4 by SetDimensionCount and every layout.
    int DimensionCount = 3;
    // The shown components' values after a user change of any one of them.
    Signal<std::vector<double>> SignalVectorChanged;

private:
    void ApplyStyling();
    void UpdateLayout();

    // Observers of the children the panel owns.
    std::array<GLLabel*, 4> Labels = {};
    std::array<GLSpinBox*, 4> Inputs = {};
    std::array<std::string, 4> ComponentNames = {"X", "Y", "Z", "W"};
};
