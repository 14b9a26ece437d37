#pragma once
// GLButtonMatrix: a Rows x Cols grid of push-button cells, each with a label, enabled and
// visible flags and an optional image (its own texture) drawn stretched, contained or
// cropped to cover the cell. Tracks the hovered and the pressed cell and reports presses,
// releases, double clicks and the pointer entering and leaving cells with (row, column).
// No keys and no saved state of its own. Draws without a renderer group of its own.

#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLButtonMatrix : public GLChildWindow
{
public:
    enum ImageFitMode : int
    {
        ImageFitStretch = 0,
        ImageFitContain = 1,
        ImageFitCover = 2,
    };

    struct Cell
    {
        std::string Text;
        bool bEnabled = true;
        bool bVisible = true;
        bool bUseImage = false;
        bool bImageLoaded = false;
        bool bImageLinearFilter = true;
        ImageFitMode ImageFit = ImageFitContain;
        unsigned ImageTexID = 0;
        int ImageWidth = 0;
        int ImageHeight = 0;
        std::string ImagePath;
    };

    GLButtonMatrix();
    explicit GLButtonMatrix(int iChildWindowID);
    ~GLButtonMatrix() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOver() override;
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    void EventMouseDoubleClick(int ButtonID) override;
    void MouseProcessing() override;

    // Sizes below 1 become 1; labels and flags keep their row and column, images are cleared.
    void SetGridSize(int NewRows, int NewCols);
    int CellCount() const;
    bool SetCellText(int Row, int Col, const std::string& Text);
    bool SetCellEnabled(int Row, int Col, bool bEnabled);
    bool SetCellVisible(int Row, int Col, bool bCellVisible);
    // An empty path clears the cell's image (true). False (logged, no image) when the file
    // cannot be decoded or uploaded.
    bool SetCellImage(int Row, int Col, const std::string& ImagePath, ImageFitMode FitMode, bool bLinearFilter);
    bool ClearCellImage(int Row, int Col);
    Cell* GetCell(int Row, int Col);
    const Cell* GetCell(int Row, int Col) const;

    // The cell's rectangle (x1, top, x2, bottom) in the stored rectangle; false outside the
    // grid or when cells would be empty.
    bool GetCellRect(int Row, int Col, double& X1, double& Y1, double& X2, double& Y2) const;
    // The first visible cell containing the point (edges included); -1, -1 and false if none.
    bool CellFromPoint(double X, double Y, int& OutRow, int& OutCol) const;
    // Label size in pixels before a label's own fit.
    int ResolvedFontPx() const;
    // The quad and texture coordinates of a cell image in a rectangle (x1, top, x2, bottom);
    // contain and cover keep the image's aspect in pixels.
    struct ImageQuad
    {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        double U1 = 0, V1 = 0, U2 = 1, V2 = 1;
    };
    ImageQuad CellImageQuad(const Cell& C, double X1, double Y1, double X2, double Y2) const;

    int HoveredRow() const { return HoverRow; }
    int HoveredCol() const { return HoverCol; }
    int PressedRowIndex() const { return PressedRow; }
    int PressedColIndex() const { return PressedCol; }

    // ---- Fields ----------------------------------------------------------------------------
    int Rows = 2;
    int Cols = 3;
    double PaddingPx = 8.0;
    double GapPx = 6.0;
    double BorderWidth = 5.0;
    double CellBorderWidth = 3.0;
    // 0 or less: derived from the cell size.
    int FontPx = 0;
    bool bHasBackground = true;
    bool bHasBorder = true;
    bool bHasCellBorders = true;
    bool bHighlightHoveredBorder = true;
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pCellColor = nullptr;
    GLColor* pCellHoverColor = nullptr;
    GLColor* pCellPressedColor = nullptr;
    GLColor* pCellDisabledColor = nullptr;
    GLColor* pCellBorderColor = nullptr;
    GLColor* pCellBorderHoverColor = nullptr;
    GLColor* pCellBorderPressedColor = nullptr;
    GLColor* pTextColor = nullptr;
    // Row after row: index row * Cols + col.
    std::vector<Cell> Cells;
    Signal<int, int> SignalCellClick;
    Signal<int, int> SignalCellRelease;
    Signal<int, int> SignalCellDoubleClick;
    Signal<int, int> SignalCellMouseOver;
    Signal<int, int> SignalCellMouseOut;

private:
    void ClearAllCellImages();
    int CellIndex(int Row, int Col) const;
    void UpdateHoverFromMouse();
    void SetHoverCell(int Row, int Col);
    void ClearPressedCell();
    void DrawCellImage(const Cell& C, double X1, double Y1, double X2, double Y2, double DeltaX, double DeltaY) const;
    static void ClearImageOf(Cell& C);

    int HoverRow = -1, HoverCol = -1;
    int PressedRow = -1, PressedCol = -1;
};
