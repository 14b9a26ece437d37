/*
 * Forwards each call to a member of the GLTextInput passed in and keeps no state of its own, so
 * the tests see the widget's own results; all but Clamp and Collect take it const.
 */
#pragma once
// The text input's private model, for its tests and the fuzz target.
#include <cstdint>
#include <string>

#include "widgets/gltextinput.h"

struct GLTextInputAccess
{
    static int Normalize(const GLTextInput& T, int i) { return T.NormalizeUtf8Index(i); }
    static int Next(const GLTextInput& T, int i) { return T.NextUtf8Index(i); }
    static int Previous(const GLTextInput& T, int i) { return T.PreviousUtf8Index(i); }
    static int Hit(const GLTextInput& T, double X) { return T.HitCursorPos(X); }
    // Width of one column in NDC, not pixels: times half the screen width it gives pixels, so
    // 0.025 on an 800-pixel screen is 10.
    static double Advance(const GLTextInput& T) { return T.CharAdvanceNorm(T.EffectiveFontPx()); }
    static int FontPx(const GLTextInput& T) { return T.EffectiveFontPx(); }
    static std::string Display(const GLTextInput& T) { return T.DisplayText(); }
    // For tests that write CursorPos directly, before they draw or send keys.
    static void Clamp(GLTextInput& T) { T.ClampState(); }
    static int Anchor(const GLTextInput& T) { return T.SelectionAnchor; }
    static int Caret(const GLTextInput& T) { return T.SelectionCaret; }
    static bool CaretVisible(const GLTextInput& T) { return T.bCaretVisible; }
    static bool HasSelection(const GLTextInput& T) { return T.HasSelection(); }
    static void Collect(GLTextInput& T) { T.ApplyClipboardRequest(); }
    static double Scroll(const GLTextInput& T) { return T.ScrollColumns; }
    static bool ReadRunning(const GLTextInput& T) { return T.ClipboardRequest.Running(); }
};
