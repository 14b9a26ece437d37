#pragma once
// GLTextInput: a single-line UTF-8 text field. Caret and anchor-and-caret selection as byte
// offsets on code-point boundaries, a byte limit, read-only and password modes, placeholder,
// fixed prefix and suffix, keyboard editing, copy and cut to the desktop clipboard, and a
// paste that is read asynchronously and collected at the start of a later render (so a slow
// clipboard owner never stalls a frame). Drawing lives in gltextinput_view.cpp.
//
// Text laid out on a monospace cell grid. A line wider than the box: the focused field scrolls
// by the rule every single-line field shares (GLUtf8::ScrollToCaret: the caret's neighbours
// always show), the unfocused one shows its start cut to "...". GUI thread only.

#include <cstdint>
#include <string>

#include "services/desktop_clipboard.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;

class GLTextInput : public GLChildWindow
{
public:
    // Without a set font size, the text is this share of the field's height.
    static constexpr double kTextHeightShare = 0.62;
    GLTextInput();
    explicit GLTextInput(int iChildWindowID);
    // Stops a running clipboard read (joins its worker).
    ~GLTextInput() override;

    // Creates the colours and establishes the invariants.
    bool Init() override;
    // Stops the clipboard read, then deletes the colours.
    void Destroy() override;

    // Placement in the host window, then the six-argument render.
    void Render(double DeltaX, double DeltaY) override;
    // Collects a finished paste, clamps the state and draws inside the caller's draw group.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;

    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool HandleTextInput(const char* Input) override;
    bool HandleTextInputChar(char c) override;
    void MouseProcessing() override;

    // Text and caret only; nothing at all in password mode.
    unsigned GetStatePersistenceFlags() const override;
    int GetStateVersion() const override { return 2; }
    bool CanApplyStateVersion(int SavedVersion) const override;
    // Version 1 had no caret: it is placed at the end of the text.
    bool MigrateExtraState(json& j, int SavedVersion) const override;
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    // Replaces the text (cut to MaxLength at a character boundary); with bEmitSignal
    // SignalTextChanged fires even when nothing changed. Ignores bReadOnly.
    void SetText(const std::string& NewText, bool bEmitSignal);
    void SetCursorToEnd();
    void SelectAll();
    // Selects the bytes from Begin to End (clamped to the text and moved to character starts),
    // the caret at End: typing then replaces them.
    void SelectRange(int Begin, int End);
    void SetCaretBlinkEnabled(bool bEnabled);

    // ---- Fields --------------------------------------------------------------------------
    std::string Text;
    std::string Placeholder = "Type here...";
    std::string sPrefix;
    std::string sSuffix;
    // Bytes; below 1 becomes 1 at the next clamp.
    int MaxLength = 256;
    // Byte offset of the caret.
    int CursorPos = 0;
    bool bReadOnly = false;
    bool bPasswordMode = false;
    char PasswordMask = '*';
    bool bBlinkCaret = true;
    // Owned; null until Init.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pBorderFocusColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pPlaceholderColor = nullptr;
    GLColor* pCaretColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    bool bHasBorder = true;
    // Pixels.
    double BorderWidth = 5.0;
    double PaddingPx = 6.0;
    // 0 or less: follows the box height.
    int FontPx = 0;
    // Half-period of the caret blink, 120..2000 after the next clamp.
    std::uint64_t BlinkIntervalMs = 530;

    Signal<std::string> SignalTextChanged;
    Signal<std::string> SignalSubmitted;
    Signal<std::string> SignalClipboardDebug;

private:
    friend struct GLTextInputAccess; // tests and the fuzz target look at the model

    void ClampState();
    // What is drawn for the text: the text, or one mask per display column in password mode.
    std::string DisplayText() const;
    int EffectiveFontPx() const;
    double CharAdvanceNorm(int pixelHeight) const;
    int HitCursorPos(double mx) const;
    void InsertText(const std::string& Input, bool bEmitSignal);
    int NormalizeUtf8Index(int Index) const;
    int PreviousUtf8Index(int Index) const;
    int NextUtf8Index(int Index) const;
    bool HasSelection() const;
    void GetSelectionRange(int& Start, int& End) const;
    void ClearSelection(bool bCollapseToCursor);
    void MoveCursor(int NewCursor, bool ShiftMod);
    // The start of the selected bytes after erasing them, or -1 with nothing selected; the
    // caret is the caller's.
    int EraseSelection();
    void DeleteSelection(bool bEmitSignal);
    // After bytes were erased or inserted: the caret, with no selection, at the start of the
    // character holding Index (stray bytes either side of an erased run may have joined).
    void CollapseCaretAfterEdit(int Index);
    void ApplyClipboardRequest();
    void RestartBlink();
    void CopyToClipboard();
    bool Focused() const { return bActive && bVisible && bHasFocus; }

    bool bCaretVisible = true;
    // Display columns scrolled out at the left while the focused line is wider than the box;
    // set by each Render, read by the pointer.
    double ScrollColumns = 0.0;
    std::uint64_t LastBlinkToggleMs = 0;
    bool bDragSelecting = false;
    int SelectionAnchor = -1;
    int SelectionCaret = -1;
    DesktopClipboard::TextRequest ClipboardRequest;
};
