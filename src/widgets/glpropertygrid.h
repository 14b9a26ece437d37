#pragma once
// GLPropertyGrid: an inspector form of rows, each a caption label and an editor. The owner
// adds rows (a read-only value, a spin box, a text input, a toggle, or a widget of its own);
// the grid creates, styles, owns and places them and connects none of their signals: the
// owner connects to the editor each add call returns. Rows flow in one column, in a grid of
// two columns, or in two columns of independent height; their heights are proportions that
// fill the grid. The placed editors, in row order, are the Tab ring.
//
// Row k's caption is the child under key 2k and its editor under 2k + 1; the grid's widgets
// take ids from 33000 on (a typed editor before its caption), never reset. An owner may
// clear the rows from an editor's own signal: the panel retires the emitting editor rather
// than deleting it under its call. Destroy forgets the rows with the children. GUI thread
// only.
#include <memory>
#include <string>
#include <vector>

#include "ui/glpanel.h"

class GLLabel;
class GLSpinBox;
class GLTextInput;
class GLToggleButton;

class GLPropertyGrid : public GLPanel
{
public:
    struct Row
    {
        // Observers of children the panel owns.
        GLLabel* pLabel = nullptr;
        GLChildWindow* pEditor = nullptr;
        // At least 24.
        double HeightPx = 24.0;
    };

    GLPropertyGrid();
    explicit GLPropertyGrid(int iChildWindowID);
    ~GLPropertyGrid() override;

    // Dresses the panel; creates no child.
    bool Init() override;
    // Forgets the rows, then the panel's Destroy (which destroys the children).
    void Destroy() override;
    // Lays out, then draws as a panel (the two-argument form reaches it too).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;

    // The common path of every add: a caption and the editor, styled and placed. A null
    // editor adds nothing and returns null.
    GLChildWindow* AddCustomRow(const std::string& LabelText, std::unique_ptr<GLChildWindow> pEditor,
                                double HeightPx = 34.0);
    GLLabel* AddReadOnlyRow(const std::string& LabelText, const std::string& ValueText, double HeightPx = 34.0);
    GLSpinBox* AddSpinBoxRow(const std::string& LabelText, double Value, double MinValue, double MaxValue, double Step,
                             int Precision, double HeightPx = 34.0);
    GLTextInput* AddTextInputRow(const std::string& LabelText, const std::string& ValueText, double HeightPx = 34.0);
    GLToggleButton* AddToggleRow(const std::string& LabelText, bool Checked, const std::string& TextOn,
                                 const std::string& TextOff, double HeightPx = 34.0);
    // Every child goes; keys restart at 0, ids go on counting.
    void ClearRows();
    const std::vector<Row>& GetRows() const { return Rows; }

    // Share of a column's width for the caption; clamped to 0.18..0.55 and stored back at
    // every layout.
    double LabelWidthRatio = 0.34;
    // Between the rows of one column, in row-height units; negative counts as 0.
    double RowGapPx = 8.0;
    // 1 or 2 (values outside act as the nearer one).
    int ColumnCount = 1;
    bool bIndependentColumnHeights = false;
    int LabelFontPx = 18;
    int EditorFontPx = 18;

private:
    void UpdateLayout();
    void StyleLabel(GLLabel* Label) const;
    void StyleEditor(GLChildWindow* Editor) const;

    std::vector<Row> Rows;
    int NextChildKey = 0;
    int NextWidgetID = 33000;
};
