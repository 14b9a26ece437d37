/*
 * Builds a form of caption and editor pairs and turns their pixel-like heights into fractions of
 * the panel. The typed add methods prepare an editor and hand it to AddCustomRow, which gives both
 * widgets to the panel, styles them, records a row of plain pointers and lays out. Rendering lays
 * out again before it draws, so the list of rows is the state that adding, clearing and layout
 * share. Those pointers are valid only as long as the panel's children are, so the list is emptied
 * before the children go.
 */
#include "widgets/glpropertygrid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "widgets/glcomposite.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr double kMinRowPx = 24.0;

using GLWidgetDraw::CopyRGB;

// The editors' shared surface colours.
void FieldColours(GLColor* Back, GLColor* Border, GLColor* Text)
{
    CopyRGB(Back, 0.10f, 0.13f, 0.20f);
    CopyRGB(Border, 0.60f, 0.70f, 0.90f);
    CopyRGB(Text, 0.97f, 0.98f, 1.0f);
}

} // namespace

GLPropertyGrid::GLPropertyGrid() = default;

GLPropertyGrid::GLPropertyGrid(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLPropertyGrid::~GLPropertyGrid() = default;

bool GLPropertyGrid::Init()
{
    GLPanel::Init();
    GLComposite::Dress(*this, {0.05f, 0.08f, 0.14f, 0.97f}, {0.68f, 0.76f, 0.92f, 1.0f}, 0.0, false);
    BorderWidth = 4.0;
    return true;
}

void GLPropertyGrid::Destroy()
{
    // The rows point at children the panel is about to destroy.
    Rows.clear();
    GLPanel::Destroy();
}

void GLPropertyGrid::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                            double DeltaY)
{
    // Repeated for each frame because the ratio, gap and column settings are public fields: a
    // write to them triggers nothing by itself and shows at the next draw.
    UpdateLayout();
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

GLChildWindow* GLPropertyGrid::AddCustomRow(const std::string& LabelText, std::unique_ptr<GLChildWindow> pEditor,
                                            double HeightPx)
{
    // Leaves before a key or a caption id is used up, so a null editor makes no hole in the
    // numbering.
    if (!pEditor)
        return nullptr;
    // Both raw pointers are taken before the moves below, which leave the unique pointers empty.
    GLChildWindow* Editor = pEditor.get();
    auto Caption = std::make_unique<GLLabel>(NextWidgetID++);
    GLLabel* Label = Caption.get();
    // Keys go out in pairs: the third row since the last clear gets 4 for its caption and 5 for
    // its editor.
    const int Key = NextChildKey;
    NextChildKey += 2;
    AddChild(Key, std::move(Caption), true);
    AddChild(Key + 1, std::move(pEditor), true);
    // Text and style follow AddChild, because initialising a label puts its default text in place
    // and would undo an earlier caption.
    StyleLabel(Label);
    Label->sText = LabelText;
    StyleEditor(Editor);
    // NaN counts as the least height.
    Rows.push_back({Label, Editor, std::isnan(HeightPx) ? kMinRowPx : std::max(HeightPx, kMinRowPx)});
    UpdateLayout();
    return Editor;
}

GLLabel* GLPropertyGrid::AddReadOnlyRow(const std::string& LabelText, const std::string& ValueText, double HeightPx)
{
    // AddCustomRow returns the very editor it was given, and that is never null here, so the
    // static cast names its true type. The other typed adds rely on the same thing.
    auto* Editor = static_cast<GLLabel*>(
        AddCustomRow(LabelText, std::make_unique<GLLabel>(NextWidgetID++), HeightPx));
    // After Init, which gives a label its default text.
    Editor->sText = ValueText;
    return Editor;
}

GLSpinBox* GLPropertyGrid::AddSpinBoxRow(const std::string& LabelText, double Value, double MinValue, double MaxValue,
                                         double Step, int Precision, double HeightPx)
{
    auto Editor = std::make_unique<GLSpinBox>(NextWidgetID++);
    Editor->SetRange(MinValue, MaxValue);
    Editor->Precision = Precision;
    Editor->Step = Step;
    // The value goes in last, when the range, precision and step it belongs to are already set.
    Editor->SetValue(Value, false);
    return static_cast<GLSpinBox*>(AddCustomRow(LabelText, std::move(Editor), HeightPx));
}

GLTextInput* GLPropertyGrid::AddTextInputRow(const std::string& LabelText, const std::string& ValueText,
                                             double HeightPx)
{
    auto Editor = std::make_unique<GLTextInput>(NextWidgetID++);
    Editor->SetText(ValueText, false);
    return static_cast<GLTextInput*>(AddCustomRow(LabelText, std::move(Editor), HeightPx));
}

GLToggleButton* GLPropertyGrid::AddToggleRow(const std::string& LabelText, bool Checked, const std::string& TextOn,
                                             const std::string& TextOff, double HeightPx)
{
    auto Editor = std::make_unique<GLToggleButton>(NextWidgetID++);
    Editor->sTextOn = TextOn;
    Editor->sTextOff = TextOff;
    Editor->SetChecked(Checked, false);
    return static_cast<GLToggleButton*>(AddCustomRow(LabelText, std::move(Editor), HeightPx));
}

void GLPropertyGrid::ClearRows()
{
    // The rows go first, since they point at the children cleared next. With no child left, the
    // keys can start again at 0 without meeting one in use.
    Rows.clear();
    ClearChildren();
    NextChildKey = 0;
}

// Runs once, when the row is added: a later change of LabelFontPx reaches only rows added after
// it. The same goes for EditorFontPx in StyleEditor.
void GLPropertyGrid::StyleLabel(GLLabel* Label) const
{
    if (!Label)
        return;
    Label->Alignment = GLLabel::AlignLeft;
    Label->bHasBackground = Label->bHasBorder = false;
    Label->FontPx = LabelFontPx;
    Label->bScaleFontWithControl = false;
    CopyRGB(Label->pTextColor, 0.95f, 0.97f, 1.0f);
}

// Picks the styling by the editor's runtime type, the first matching cast winning. A widget of a
// type not listed here is still placed and keeps its own look.
void GLPropertyGrid::StyleEditor(GLChildWindow* Editor) const
{
    if (!Editor)
        return;
    if (auto* L = dynamic_cast<GLLabel*>(Editor)) {
        L->FontPx = EditorFontPx;
        L->bScaleFontWithControl = false;
        L->Alignment = GLLabel::AlignLeft;
        L->bHasBackground = L->bHasBorder = true;
        L->BorderWidth = 4.0;
        FieldColours(L->pBackgroundColor, L->pBorderColor, L->pTextColor);
    } else if (auto* S = dynamic_cast<GLSpinBox*>(Editor)) {
        GLComposite::InspectorSpinBox(S);
    } else if (auto* I = dynamic_cast<GLTextInput*>(Editor)) {
        I->FontPx = EditorFontPx;
        I->PaddingPx = 10.0;
        I->BorderWidth = 4.0;
        FieldColours(I->pBackColor, I->pBorderColor, I->pTextColor);
        CopyRGB(I->pPlaceholderColor, 0.68f, 0.74f, 0.84f);
    } else if (auto* A = dynamic_cast<GLTextArea*>(Editor)) {
        A->FontPx = EditorFontPx;
        A->PaddingPx = 10.0;
        A->BorderWidth = 4.0;
        FieldColours(A->pBackColor, A->pBorderColor, A->pTextColor);
        CopyRGB(A->pPlaceholderColor, 0.68f, 0.74f, 0.84f);
    } else if (auto* D = dynamic_cast<GLDropdown*>(Editor)) {
        D->FontPx = EditorFontPx;
        D->bScaleFontWithControl = false;
        D->BorderWidth = 4.0;
        CopyRGB(D->pHeaderColor, 0.10f, 0.13f, 0.20f);
        CopyRGB(D->pHeaderHoverColor, 0.18f, 0.28f, 0.34f);
        CopyRGB(D->pPopupColor, 0.07f, 0.10f, 0.15f);
        CopyRGB(D->pBorderColor, 0.60f, 0.70f, 0.90f);
        CopyRGB(D->pTextColor, 0.97f, 0.98f, 1.0f);
        CopyRGB(D->pRowHoverColor, 0.18f, 0.32f, 0.28f);
        CopyRGB(D->pRowSelectedColor, 0.14f, 0.42f, 0.24f);
    } else if (auto* T = dynamic_cast<GLToggleButton*>(Editor)) {
        T->FontPx = EditorFontPx;
        T->bScaleFontWithControl = false;
        T->BorderWidth = 4.0;
        CopyRGB(T->pTextColor, 0.97f, 0.98f, 1.0f);
        CopyRGB(T->pButtonColorOn, 0.18f, 0.56f, 0.30f);
        CopyRGB(T->pButtonColorOff, 0.22f, 0.26f, 0.36f);
        CopyRGB(T->pButtonColorOnHover, 0.28f, 0.70f, 0.42f);
        CopyRGB(T->pButtonColorOffHover, 0.34f, 0.42f, 0.58f);
    }
}

void GLPropertyGrid::UpdateLayout()
{
    // NaN is tested apart because std::clamp would hand it back unchanged, and it would then
    // spread to every x position.
    LabelWidthRatio = std::isnan(LabelWidthRatio) ? 0.18 : std::clamp(LabelWidthRatio, 0.18, 0.55);
    const double Ratio = LabelWidthRatio;
    // Written as a positive test so that NaN, which fails the comparison, gives 0 as a negative
    // gap does.
    const double Gap = RowGapPx > 0.0 ? RowGapPx : 0.0;
    const size_t Count = Rows.size();
    std::vector<GLChildWindow*> TabOrder;
    // Places one row and appends its editor to the Tab order. Captions never enter that order, and
    // since both layouts below visit rows by index, Tab follows the order of adding even across
    // columns.
    const auto PlaceRow = [&](const Row& R, double CaptionX1, double CaptionX2, double EditorX1, double EditorX2,
                              double Top, double Bottom) {
        if (!R.pLabel || !R.pEditor)
            return;
        GLComposite::Place(R.pLabel, CaptionX1, Top, CaptionX2, Bottom);
        GLComposite::Place(R.pEditor, EditorX1, Top, EditorX2, Bottom);
        TabOrder.push_back(R.pEditor);
    };

    if (ColumnCount > 1 && bIndependentColumnHeights) {
        double Total[2] = {0.0, 0.0};
        // Row i has a successor in its column only if row i + 2 exists, so the last row of a
        // column adds no gap. Three rows of 34 with a gap of 8 total 34 + 8 + 34 = 76 on the left
        // and 34 on the right.
        for (size_t i = 0; i < Count; ++i)
            Total[i % 2] += Rows[i].HeightPx + (i + 2 < Count ? Gap : 0.0);
        double Offset[2] = {0.0, 0.0};
        for (size_t i = 0; i < Count; ++i) {
            const size_t Column = i % 2;
            const double X0 = 0.5 * static_cast<double>(Column);
            const double D = std::max(Total[Column], 1.0);
            const double H = Rows[i].HeightPx;
            // Dividing by the column's own total makes each column fill the full height. In that
            // example row 2 starts at 42 / 76, about 0.55, while row 1 alone spans 0 to 1.
            PlaceRow(Rows[i], X0 + 0.01, X0 + 0.5 * Ratio - 0.005, X0 + 0.5 * Ratio + 0.01, X0 + 0.5 - 0.01,
                     Offset[Column] / D, (Offset[Column] + H) / D);
            Offset[Column] += H + (i + 2 < Count ? Gap : 0.0);
        }
    } else {
        const size_t Columns = ColumnCount >= 2 ? 2 : 1;
        const double W = 1.0 / static_cast<double>(Columns);
        // Rounds up, so three rows in two columns make two lines, the second one half empty.
        const size_t Lines = (Count + Columns - 1) / Columns;
        std::vector<double> LineHeight(Lines, 0.0);
        // Rows side by side share a line as tall as the taller of them, which keeps both columns
        // aligned.
        for (size_t i = 0; i < Count; ++i)
            LineHeight[i / Columns] = std::max(LineHeight[i / Columns], Rows[i].HeightPx);
        double Total = 0.0;
        for (size_t Line = 0; Line < Lines; ++Line)
            Total += LineHeight[Line] + (Line > 0 ? Gap : 0.0);
        Total = std::max(Total, 1.0);
        double Top = 0.0;
        for (size_t Line = 0; Line < Lines; ++Line) {
            const double L = LineHeight[Line];
            for (size_t j = 0; j < Columns; ++j) {
                const size_t i = Line * Columns + j;
                if (i >= Count)
                    break;
                const double X0 = static_cast<double>(j) * W;
                // With a ratio of 0.34, a single column puts the caption at 0.01 to 0.335 and the
                // editor at 0.35 to 0.99. The right one of two columns gets 0.51 to 0.665 and 0.68
                // to 0.99.
                PlaceRow(Rows[i], X0 + 0.01, X0 + Ratio * W - 0.005, X0 + Ratio * W + 0.01, X0 + W - 0.01, Top / Total,
                         (Top + L) / Total);
            }
            Top += L + Gap;
        }
    }
    // Replaced as a whole on each layout, so an empty form also clears the order.
    SetTabFocusOrder(TabOrder);
}
