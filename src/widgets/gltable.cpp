#include "widgets/gltable.h"

#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

GLTable::GLTable() : pModel(std::make_shared<GLTableModel>()) {}

GLTable::GLTable(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)),
                                       pModel(std::make_shared<GLTableModel>())
{
}

GLTable::~GLTable()
{
    ClipboardRequest.Stop();
    DeletePalette();
}

bool GLTable::Init()
{
    GLChildWindow::Init();
    DeletePalette();
    pBackColor = new GLColor(0.09f, 0.11f, 0.16f, 1.0f);
    pHeaderColor = new GLColor(0.14f, 0.20f, 0.35f, 1.0f);
    pHeaderTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pGridColor = new GLColor(0.40f, 0.48f, 0.65f, 1.0f);
    pRowAltColor = new GLColor(0.12f, 0.14f, 0.20f, 1.0f);
    pRowHoverColor = new GLColor(0.20f, 0.28f, 0.45f, 1.0f);
    pRowSelectedColor = new GLColor(0.28f, 0.42f, 0.70f, 1.0f);
    pCellSelectedColor = new GLColor(0.30f, 0.46f, 0.78f, 1.0f);
    pCellEditColor = new GLColor(0.95f, 0.63f, 0.16f, 1.0f);
    pTextColor = new GLColor(0.95f, 0.95f, 0.98f, 1.0f);
    pBorderColor = new GLColor(0.72f, 0.78f, 0.92f, 1.0f);
    ClampView();
    return true;
}

void GLTable::Destroy()
{
    ClipboardRequest.Stop();
    GLChildWindow::Destroy();
    DeletePalette();
}

void GLTable::DeletePalette()
{
    for (GLColor** C : {&pBackColor, &pHeaderColor, &pHeaderTextColor, &pGridColor, &pRowAltColor, &pRowHoverColor,
                        &pRowSelectedColor, &pCellSelectedColor, &pCellEditColor, &pTextColor, &pBorderColor})
    {
        delete *C;
        *C = nullptr;
    }
}

void GLTable::ClearEdit()
{
    bCellEditMode = false;
    EditRow = -1;
    EditCol = -1;
    EditBuffer.clear();
    EditCaretPos = 0;
}

void GLTable::SyncBoth()
{
    SyncScrollBarFromView();
    SyncHScrollBarFromView();
}

void GLTable::SetModel(std::shared_ptr<GLTableModel> Model)
{
    pModel = Model ? std::move(Model) : std::make_shared<GLTableModel>();
    EnsureColumnFractions();
    ClampView();
    SyncBoth();
}

void GLTable::SetColumns(const GLTableModel::HeaderList& NewHeaders)
{
    pModel->SetHeaders(NewHeaders);
    bHasCustomColumnFractions = false;
    EnsureColumnFractions();
    ClampView();
    SyncBoth();
}

void GLTable::SetRows(const GLTableModel::RowList& NewRows)
{
    pModel->SetRows(NewRows);
    const int Count = RowCount();
    if (ActiveRow >= Count)
        ActiveRow = Count - 1;
    if (SelectedRow >= Count)
        SelectedRow = Count - 1;
    if (Count == 0)
    {
        ActiveCol = -1;
        bHasCellSelection = false;
        SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
        ClearEdit();
    }
    ClampView();
    SyncBoth();
}

void GLTable::AddRow(const GLTableModel::Row& NewRow)
{
    pModel->AddRow(NewRow);
    ClampView();
    SyncBoth();
}

void GLTable::ClearRows()
{
    pModel->ClearRows();
    SelectedRow = HoverRow = HoverCol = ActiveRow = ActiveCol = -1;
    SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
    bHasCellSelection = false;
    ClearEdit();
    ScrollIndex = 0;
    ScrollXPx = 0.0;
    SyncBoth();
}

void GLTable::SetCellBackgroundColors(const std::vector<std::vector<GLColor>>& NewColors)
{
    CellBackgroundColors = NewColors;
}

void GLTable::AttachScrollBar(GLScrollBarV* Bar)
{
    pScrollV = Bar;
    SyncScrollBarFromView();
}

void GLTable::AttachHScrollBar(GLScrollBarH* Bar)
{
    pScrollH = Bar;
    SyncHScrollBarFromView();
}
