#pragma once
// GLKeyAction: what a widget's key handler decided to do with a key, and GLDispatchKeyAction,
// the common last step of such a handler.

#include <cstdint>

enum class GLKeyAction : std::int32_t
{
    // Routing results.
    None = 0,
    PassThrough = 1,
    Consume = 2,
    PassToFocusedChild = 3,
    CyclePanelTabFocus = 4,
    // Navigation and editing.
    MoveLeft = 5,
    MoveRight = 6,
    MoveUp = 7,
    MoveDown = 8,
    MoveHome = 9,
    MoveEnd = 10,
    SelectPrev = 11,
    SelectNext = 12,
    PagePrev = 13,
    PageNext = 14,
    SelectFirst = 15,
    SelectLast = 16,
    Activate = 17,
    Confirm = 18,
    Cancel = 19,
    Edit = 20,
    DeleteBackward = 21,
    DeleteForward = 22,
    Expand = 23,
    Collapse = 24,
    ExpandOrSelectChild = 25,
    CollapseOrSelectParent = 26,
    Toggle = 27,
    ToggleOrActivate = 28,
    NavigateUp = 29,
    SwitchPane = 30,
    SelectAll = 31,
};

// The handler's "consumed" answer. Navigation and editing actions go to Executor(Action),
// which returns whether it handled them. Routing results never reach the executor: Consume
// swallows the key (true); None and PassThrough are not consumed; PassToFocusedChild and
// CyclePanelTabFocus give false so that the containing panel routes the key.
template <typename Executor>
bool GLDispatchKeyAction(GLKeyAction Action, Executor&& Execute)
{
    switch (Action) {
    case GLKeyAction::None:
    case GLKeyAction::PassThrough:
    case GLKeyAction::PassToFocusedChild:
    case GLKeyAction::CyclePanelTabFocus:
        return false;
    case GLKeyAction::Consume:
        return true;
    default:
        break;
    }
    const auto Value = static_cast<std::int32_t>(Action);
    if (Value < static_cast<std::int32_t>(GLKeyAction::MoveLeft) ||
        Value > static_cast<std::int32_t>(GLKeyAction::SelectAll))
        return false;
    return static_cast<bool>(Execute(Action));
}
