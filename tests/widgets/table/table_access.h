#pragma once
// Reaches the table's private state that only its input code writes (a user's resize, a
// hovered or dragged divider), and the paste collected at a frame's start.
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
    static bool Dragging(const GLTable& T) { return T.bResizeDragging; }
    static bool ReadRunning(const GLTable& T) { return T.ClipboardRequest.Running(); }
    static void ApplyClipboard(GLTable& T) { T.ApplyClipboardRequest(); }
};
