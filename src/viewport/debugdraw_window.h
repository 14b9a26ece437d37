#pragma once
// DebugDrawWindow: the "DebugDraw" tool window over the DebugDraw overlay: a master switch,
// Clear and Demo, the global line width and circle segment count, one toggle per category and
// a live statistics line. It keeps no copy of the overlay's settings: every frame it reads
// them back into its controls without emitting signals, so changes made elsewhere (the
// desktop's debug keys) show at once and are never applied back.

#include <array>
#include <cstdint>
#include <string>

#include "ui/glwindow.h"

class GLButton;
class GLLabel;
class GLSlider;
class GLToggleButton;

class DebugDrawWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "DebugDraw";
    static constexpr int kEnabledToggleId = 88001;
    static constexpr int kClearButtonId = 88002;
    static constexpr int kDemoButtonId = 88003;
    static constexpr int kLineWidthLabelId = 88004;
    static constexpr int kLineWidthSliderId = 88005;
    static constexpr int kCircleSegmentsLabelId = 88006;
    static constexpr int kCircleSegmentsSliderId = 88007;
    static constexpr int kFirstCategoryToggleId = 88010;
    static constexpr int kStatsLabelId = 88040;
    static constexpr int kCategoryCount = 9;

    DebugDrawWindow() = default;
    explicit DebugDrawWindow(std::uint64_t inWindowID) : GLWindow(inWindowID) {}

    bool Init() override;
    // Forgets every control, then the base deletes the children.
    void Destroy() override;
    // RefreshControls, then the base's drawing.
    void Render(double deltaX, double deltaY) override;
    // Damage for the window while it is shown and the overlay's state differs from what its
    // controls show (timed items expiring, settings changed by keys), so it is drawn again.
    void BackgroundTick() override;

    // The overlay's state into the controls, without signals; each missing control skipped.
    void RefreshControls();
    void CreateCategoryToggle(int index, const char* name);
    // The statistics line of the overlay's current stats, cut at 255 bytes.
    static std::string StatsLine();

private:
    friend struct DebugDrawWindowTestAccess;

    bool ControlsStale() const;

    GLToggleButton* pEnabledToggle = nullptr;
    GLButton* pClearButton = nullptr;
    GLButton* pDemoButton = nullptr;
    GLSlider* pLineWidthSlider = nullptr;
    GLSlider* pCircleSegmentsSlider = nullptr;
    GLLabel* pStatsLabel = nullptr;
    std::array<GLToggleButton*, kCategoryCount> CategoryToggles{};
};
