/*
 * Shows the first two to four of four caption and spin box pairs in a row. Init creates all the
 * pairs once and keeps plain pointers to them; later calls change members, and UpdateLayout
 * carries those into the children. The values live in the spin boxes alone, so GetValues and
 * SetValues go straight to them. An edit travels from a box's signal to SignalVectorChanged,
 * whereas SetValues emits at most once, after all boxes are set.
 */
#include "widgets/glinspectorvector.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "widgets/glcomposite.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kFirstLabelId = 31000;
constexpr int kFirstInputId = 31010;
// Cells start at kCellsLeft; kCellGap separates neighbouring cells and also a caption from its
// box.
constexpr double kCellsLeft = 0.03;
constexpr double kCellGap = 0.02;

} // namespace

GLInspectorVector::GLInspectorVector() = default;

GLInspectorVector::GLInspectorVector(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLInspectorVector::~GLInspectorVector() = default;

bool GLInspectorVector::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.06f, 0.09f, 0.15f, 0.96f}, {0.68f, 0.76f, 0.92f, 1.0f}, 0.0, false);
    BorderWidth = 4.0;
    for (int i = 0; i < 4; ++i) {
        AddChild(2 * i, std::make_unique<GLLabel>(kFirstLabelId + i), true);
        AddChild(2 * i + 1, std::make_unique<GLSpinBox>(kFirstInputId + i), true);
        // The casts leave null in the array when a child is missing or of another type, so later
        // uses test each pointer.
        Labels[size_t(i)] = dynamic_cast<GLLabel*>(GetChild(2 * i));
        GLSpinBox* Spin = dynamic_cast<GLSpinBox*>(GetChild(2 * i + 1));
        Inputs[size_t(i)] = Spin;
        if (!Spin)
            continue;
        Spin->SetRange(-1000.0, 1000.0);
        Spin->Precision = 2;
        Spin->Step = 0.05;
        // The lambda drops the single value and reads all shown boxes, so a listener gets the
        // whole vector whichever box changed.
        Spin->SignalValueChanged.connect([this](double) { SignalVectorChanged.emit(GetValues()); });
    }
    ApplyStyling();
    UpdateLayout();
    return true;
}

void GLInspectorVector::Destroy()
{
    // Cleared before the base tears down, so nothing here points at a dead child. Afterwards
    // GetValues returns an empty vector.
    Labels.fill(nullptr);
    Inputs.fill(nullptr);
    GLPanel::Destroy();
}

void GLInspectorVector::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                               double DeltaY)
{
    // Picks up a direct write to the public DimensionCount at the next frame.
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

void GLInspectorVector::SetDimensionCount(int NewCount)
{
    DimensionCount = std::clamp(NewCount, 2, 4);
    UpdateLayout();
}

void GLInspectorVector::SetComponentLabels(const std::vector<std::string>& NewLabels)
{
    // An empty entry keeps the present name: {"R", "", "B"} turns X, Y, Z into R, Y, B.
    for (size_t i = 0; i < ComponentNames.size() && i < NewLabels.size(); ++i)
        if (!NewLabels[i].empty())
            ComponentNames[i] = NewLabels[i];
    UpdateLayout();
}

std::vector<double> GLInspectorVector::GetValues() const
{
    std::vector<double> Values;
    // Bounds the index into Inputs, since DimensionCount can hold any number until the next
    // layout.
    const int Shown = std::clamp(DimensionCount, 0, 4);
    for (int i = 0; i < Shown; ++i)
        if (const GLSpinBox* Spin = Inputs[size_t(i)])
            Values.push_back(Spin->Value);
    return Values;
}

void GLInspectorVector::SetValues(const std::vector<double>& Values, bool bEmitSignal)
{
    const int Shown = std::clamp(DimensionCount, 0, 4);
    // With three shown, {1, 2} sets 1, 2 and 0; the hidden fourth box is not touched.
    for (int i = 0; i < Shown; ++i)
        if (GLSpinBox* Spin = Inputs[size_t(i)])
            Spin->SetValue(size_t(i) < Values.size() ? Values[size_t(i)] : 0.0, false);
    // Read back from the boxes, so listeners get what these hold rather than the argument.
    if (bEmitSignal)
        SignalVectorChanged.emit(GetValues());
}

void GLInspectorVector::ApplyStyling()
{
    using GLWidgetDraw::CopyRGB;
    for (size_t i = 0; i < 4; ++i) {
        if (GLLabel* L = Labels[i]) {
            L->Alignment = GLLabel::AlignLeft;
            L->bHasBackground = L->bHasBorder = false;
            L->FontPx = 16;
            CopyRGB(L->pTextColor, 0.95f, 0.97f, 1.0f);
            L->sText = ComponentNames[i];
        }
        if (GLSpinBox* S = Inputs[i]) {
            S->MinWidthPx = 56.0;
            S->MinHeightPx = 24.0;
            GLComposite::InspectorSpinBox(S);
        }
    }
}

void GLInspectorVector::UpdateLayout()
{
    const int N = std::clamp(DimensionCount, 2, 4);
    DimensionCount = N;
    // For N = 3 the two gaps take 0.04, which leaves 0.90 and cells of 0.30. They start at 0.03,
    // 0.35 and 0.67, and the last ends at 0.97.
    const double Cell = std::max(0.94 - kCellGap * (N - 1), 0.05) / N;
    std::vector<GLChildWindow*> TabOrder;
    for (int i = 0; i < 4; ++i) {
        GLLabel* L = Labels[size_t(i)];
        GLSpinBox* S = Inputs[size_t(i)];
        const bool bShown = i < N;
        if (L) {
            L->bVisible = bShown;
            // Rewritten on every layout, so text put directly into a caption does not last; change
            // ComponentNames instead.
            L->sText = ComponentNames[size_t(i)];
        }
        if (S)
            S->bVisible = bShown;
        if (!bShown || !L || !S)
            continue;
        const double X = kCellsLeft + i * (Cell + kCellGap);
        GLComposite::Place(L, X, 0.18, X + 0.16 * Cell, 0.82);
        GLComposite::Place(S, X + 0.16 * Cell + kCellGap, 0.14, X + Cell, 0.86);
        TabOrder.push_back(S);
    }
    SetTabFocusOrder(TabOrder);
}
