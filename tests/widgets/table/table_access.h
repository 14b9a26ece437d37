#pragma once
// Reaches the table's private state that only its input code writes (a user's resize, a
// hovered or dragged divider), so that layout and drawing can be tested before input.
#include <vector>

#include "widgets/gltable.h"

struct GLTableTestAccess
{
    static void UserResized(GLTable& T, const std::vector<double>& Fractions)
    {
        T.ColumnFractions = Fractions;
        T.bHasCustomColumnFractions = true;
    }
    static bool Custom(const GLTable& T) { return T.bHasCustomColumnFractions; }
    static void HoverDivider(GLTable& T, int Index) { T.HoverDividerIndex = Index; }
    static void DragDivider(GLTable& T, int Index)
    {
        T.bResizeDragging = Index >= 0;
        T.DragDividerIndex = Index;
    }
};
