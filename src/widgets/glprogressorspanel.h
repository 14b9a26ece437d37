#pragma once
// GLProgressorsPanel: all sixteen indicator variants at once, as a 4 x 4 grid of dark,
// shadowed tiles over the panel's own background and border. The indicators are not
// children: the panel owns them in a list of its own (filled by Init, in a fixed order, each
// at 100 times its default AnimationSpeed), sizes and draws them itself, and they take no
// pointer input. They keep their own phase clocks, advance only while the panel is drawn and
// report their own Animation damage. The panel's state is the panel base's. Main thread only.

#include <memory>
#include <vector>

#include "ui/glpanel.h"

class GLProgressorWidget;

class GLProgressorsPanel : public GLPanel
{
public:
    GLProgressorsPanel();
    explicit GLProgressorsPanel(int InChildWindowID);
    // Destroys the indicators still in the list.
    ~GLProgressorsPanel() override;

    // The panel base, its look, then the sixteen indicators (rebuilt when called again).
    bool Init() override;
    void Destroy() override;
    // The panel base, then the grid.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // The panel base's placement, which ends in the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    const char* GetStateType() const override { return "GLProgressorsPanel"; }

    // The tiles and the indicators in them over the panel's last rectangle, moved by the
    // delta. Depth testing and blending come back exactly as they were; the blend factors
    // end as (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    void RenderProgressors(double DeltaX, double DeltaY);

    // Position p sits in row p / 4 and column p % 4.
    std::vector<std::unique_ptr<GLProgressorWidget>> NewProgressors;

private:
    void DestroyProgressors();
};
