// SpringLobbyView::MouseProcessing: the lobby's whole pointer handling, once per frame against
// the hits of the last Render, in a fixed order of steps where an earlier step can end the
// frame: map preview drags, column, split and scroll-bar drags, the modal, the chat context
// menu and selection, links, wheel, scroll bars, column and split grabs, the link cursor, the
// frame-rate hold and finally the dispatch of a click to the window or to view state.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"
#include "spring/springlobby_chat_scroll.h"
#include "spring/springlobbywindow.h"

namespace {

using LobbyAction = SpringLobbyView::Action;

// SDL's tick count is in milliseconds, so 1500 ticks read as 1.5. The double-press windows and the
// frame-rate hold compare differences of this one clock, so their stored times must come from here
// too.
double LobbyInputNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

// One scroll bar's members, so that the drags, jumps and updates are written once.
struct LobbyScrollBar
{
    // The members are references into the view, so a change made through a bar is a change to the
    // view itself. A bar is built anew in each call of MouseProcessing and must not outlive the
    // view.
    double &X1, &X2, &TrackTop, &TrackBottom, &ThumbTop, &ThumbBottom;
    bool& Dragging;
    double& DragOffset;
    // The two kinds count in opposite directions: a chat position grows as the view moves up, a
    // list position grows as it moves down. The wheel step therefore adds for chats and subtracts
    // for lists.
    int& Position;
    const int& Max;
    bool bLines; // chat areas count wrapped lines, lists rows
};

// Turns a wanted thumb top into a scroll position. For a list the share of the free travel above
// the thumb is scaled to Max: with a track from 0.8 down to -0.2, a thumb 0.25 high and Max 30, a
// new top of 0.5 gives 0.3 / 0.75 = 0.4 and so row 12. Max must not be negative, because the final
// clamp needs ordered bounds; both callers come here only with Max above 0.
void LobbyScrollTo(SpringLobbyView& View, LobbyScrollBar& Bar, double NewThumbTop, double ThumbH, bool bDragMovable)
{
    if (Bar.bLines) {
        Bar.Position = SpringLobbyChatScrollFromThumbTop(Bar.TrackTop, Bar.TrackBottom, ThumbH, NewThumbTop, Bar.Max);
        View.InvalidateChatViewport();
        return;
    }
    const double TrackH = std::max(Bar.TrackTop - Bar.TrackBottom, 0.001);
    // The travel is the track height less the thumb height. The floor of 0.001 keeps the division
    // below defined when the thumb fills the whole track.
    const double Movable = bDragMovable ? std::max(TrackH - ThumbH, 0.001)
                                        : std::max(Bar.TrackTop - Bar.TrackBottom - ThumbH, 0.001);
    const double FromTop = std::clamp((Bar.TrackTop - NewThumbTop) / Movable, 0.0, 1.0);
    Bar.Position = static_cast<int>(std::clamp<long>(std::lround(Bar.Max * FromTop), 0, Bar.Max));
}

// The floor gives a thumb with an empty rectangle a small positive height, so the sums on the
// track stay in order.
double LobbyThumbHeight(const LobbyScrollBar& Bar)
{
    return std::max(Bar.ThumbTop - Bar.ThumbBottom, 0.001);
}

// Pairs an open picker with the action its entries carry. Hits left over from another kind of
// picker do not match, so they do not count as entries of the open one.
bool LobbyIsDropdownItem(LobbyAction Open, LobbyAction Item)
{
    return (Open == LobbyAction::LocalTeam && Item == LobbyAction::SelectTeam)
        || (Open == LobbyAction::LocalAlly && Item == LobbyAction::SelectAlly)
        || (Open == LobbyAction::LocalSide && Item == LobbyAction::SelectSide)
        || (Open == LobbyAction::LocalColor && Item == LobbyAction::SelectColor);
}

// This and the three tests below are handed to TopmostHit as plain function pointers, so they must
// stay free of captured state.
bool LobbyIsModalAction(LobbyAction What)
{
    return What == LobbyAction::CloseModal || What == LobbyAction::ConfirmModalYes;
}

bool LobbyIsMenuAction(LobbyAction What)
{
    return What == LobbyAction::CopyChatLink || What == LobbyAction::CopyChatSelection;
}

bool LobbyIsLinkAction(LobbyAction What)
{
    return What == LobbyAction::OpenUrl;
}

bool LobbyIsRateAction(LobbyAction What)
{
    return What == LobbyAction::RateDown || What == LobbyAction::RateUp;
}

} // namespace

// Walks the hits from last to first, so where rectangles overlap the one added later wins. Hits
// that Accept refuses are passed over rather than blocking, so a filtered search can find a link
// or button lying beneath a hit of another kind; a null Accept takes any hit. The result points
// into Hits and is valid only until that list changes.
const SpringLobbyView::Hit* SpringLobbyView::TopmostHit(double x, double y, bool (*Accept)(Action)) const
{
    for (auto It = Hits.rbegin(); It != Hits.rend(); ++It)
        if ((!Accept || Accept(It->What)) && PointIn(x, y, It->X1, It->YTop, It->X2, It->YBottom))
            return &*It;
    return nullptr;
}

// The window's own handler, when set, takes the link entirely and SDL is not tried. Without it SDL
// opens the address, and success or failure goes to the log only, so callers learn nothing of the
// outcome.
void SpringLobbyView::OpenLink(const std::string& Url) const
{
    if (Window && Window->OnOpenUrlInBrowser) {
        Window->OnOpenUrlInBrowser(Url);
        return;
    }
    if (sdl_compat::SDL_OpenURL(Url))
        Core::Info("[Vantrel] opened URL %s\n", Url.c_str());
    else
        Core::Info("[Vantrel] failed to open URL %s: %s\n", Url.c_str(), sdl_compat::LastError().c_str());
}

void SpringLobbyView::MouseProcessing()
{
    // 1. Only a pointer inside the view, which then keeps the event from what lies below.
    Mouse* M = p ? p->pMouse : nullptr;
    if (!Window || !M)
        return;
    // The coordinates have their origin at the screen's centre and y growing upwards, which is why
    // a rectangle's top is its larger y throughout this function.
    const double mx = M->X3D, my = M->Y3D;
    if (!ContainsPoint(mx, my))
        return;
    Tarvik* Shell = p->pTarvik;
    if (Shell)
        Shell->MarkChildWindowProcessed();

    // 2. Edges of the buttons against the previous frame.
    const auto Pressed = [M](int i) { return M->pButton[i] && !M->pPrevButton[i]; };
    // Pressed and released hold for a single frame, while held is also true in the frame of the
    // press. Steps that start something test the press; steps that continue it test held.
    const bool leftPressed = Pressed(0), leftHeld = M->pButton[0], leftReleased = !M->pButton[0] && M->pPrevButton[0];
    const bool middlePressed = Pressed(1), middleHeld = M->pButton[1],
               middleReleased = !M->pButton[1] && M->pPrevButton[1];
    const bool rightPressed = Pressed(2);
    // Every notch of the frame counts.
    const int wheelUpNotches = M->Presses(Mouse::kWheelUp), wheelDownNotches = M->Presses(Mouse::kWheelDown);
    const bool wheelUp = wheelUpNotches > 0, wheelDown = wheelDownNotches > 0;
    const bool transformMode = Shell && Shell->bAllowTransformEdit;
    const int Tab = Window->ActiveTab;
    // The size is kept at 1 or more, and a stand-by size is used without a core, so the pixel sums
    // below always have a usable scale.
    const double W = p->pCoreSDL ? std::max(1, p->pCoreSDL->Width) : 1280.0;
    const double H = p->pCoreSDL ? std::max(1, p->pCoreSDL->Height) : 720.0;

    // 3. Hover of the map preview.
    const bool bMapGeometry = MapViewer.IsLoaded() && MapViewer.GetIndexCount() > 0;
    // A preview not drawn this frame has an empty rectangle at the origin, which the inclusive
    // test alone would still find under a pointer at the screen's centre.
    const bool bMapDrawn = MapViewerX2 > MapViewerX1 && MapViewerYTop > MapViewerYBottom;
    // An open picker lies over the page: a pointer on it reaches nothing below it.
    const bool bOverPicker = DropdownOpen && DropdownListX2 > DropdownListX1
                          && PointIn(mx, my, DropdownListX1, DropdownListYTop, DropdownListX2, DropdownListYBottom);
    const bool mapHover = bMapGeometry && bMapDrawn && !bOverPicker
                          && PointIn(mx, my, MapViewerX1, MapViewerYTop, MapViewerX2, MapViewerYBottom);
    // The redraw is requested only when the hover state flips, so a pointer resting on the preview
    // does not cause one each frame.
    if (mapHover != MapViewerHover) {
        MapViewerHover = mapHover;
        InvalidateMapViewer(RenderDamageReason::Input);
    }

    // 4. Map preview orbit, pan and zoom; they go on while the button is held anywhere in the view.
    {
        // Two view units span the window, so half its size converts to pixels: at a width of 1280
        // an mx of 0.5 is pixel 320 from the centre. The last position is stored even without a
        // drag, so the first frame of a drag moves by that frame's motion and does not jump from
        // an old position.
        const int PixelX = static_cast<int>(std::lround(W * mx * 0.5));
        const int PixelY = static_cast<int>(std::lround(H * my * 0.5));
        const int dx = PixelX - MapViewerLastMouseX, dy = PixelY - MapViewerLastMouseY;
        MapViewerLastMouseX = PixelX;
        MapViewerLastMouseY = PixelY;
        if (leftReleased)
            MapViewerDragging = false;
        if (middleReleased)
            MapViewerPanning = false;
        if (MapViewerDragging && leftHeld && bMapGeometry) {
            // Above the centre the map is seen from the far side, so the drag turns the other way.
            const bool bUpperHalf = my > (MapViewerYTop + MapViewerYBottom) / 2.0;
            // Each pixel turns the map by 0.28 degrees, so 100 pixels make 28 degrees. Yaw may run
            // on without limit, while pitch is held within 80 degrees either way so that the view
            // cannot tip over the pole.
            MapViewerYawDeg += dx * (bUpperHalf ? -0.28 : 0.28);
            MapViewerPitchDeg = std::clamp(MapViewerPitchDeg - dy * 0.28, -80.0, 80.0);
            InvalidateMapViewer(RenderDamageReason::Input);
            return;
        }
        if (MapViewerPanning && middleHeld && bMapGeometry) {
            // The pan scale grows with the camera distance and shrinks with the preview's height:
            // a distance of 1000 over 400 pixels gives about 1.82 world units per pixel. A height
            // rounded to zero counts as 1 so the division holds.
            const long ViewHeightPx = std::lround((MapViewerYTop - MapViewerYBottom) * H * 0.5);
            const double WorldPerPixel = MapViewerDistance * 2.0 * 0.36397023426620234 / std::max(ViewHeightPx, 1L);
            const double Yaw = MapViewerYawDeg * 3.14159265358979323846 / 180.0;
            const double s = std::sin(Yaw), c = std::cos(Yaw);
            // The pixel motion is rotated by the yaw, so the map follows the pointer from any
            // side. At yaw 0 a horizontal drag changes only PanX and a vertical one only PanZ; at
            // 90 degrees they change places.
            MapViewerPanX -= (c * dx + s * dy) * WorldPerPixel;
            MapViewerPanZ -= (s * dx - c * dy) * WorldPerPixel;
            InvalidateMapViewer(RenderDamageReason::Input);
            return;
        }
        if ((wheelUp || wheelDown) && mapHover) {
            // Notches up bring the camera nearer and notches down move it away; equal numbers in
            // one frame cancel out. The frame ends here even at a distance limit, so the same
            // wheel turn does not also scroll a list.
            MapViewerDistance = std::clamp(MapViewerDistance + (wheelDownNotches - wheelUpNotches) * MapViewerZoomStep,
                                           MapViewerMinDistance, MapViewerMaxDistance);
            InvalidateMapViewer(RenderDamageReason::Input);
            return;
        }
        if (!wheelUp && !wheelDown && mapHover && (leftPressed || middlePressed)) {
            // Exactly one of the two modes starts, and the left button wins when both go down in
            // the same frame. The press lies outside an open picker, since mapHover excludes it,
            // so the picker closes.
            MapViewerDragging = leftPressed;
            MapViewerPanning = !leftPressed;
            DropdownOpen = false;
            return;
        }
    }

    // 5. Battle column resize: the boundary follows the pointer, the pair keeps its sum.
    if (BattleColumnDragging) {
        const int i = BattleColumnDragIndex;
        // Column i shares its boundary with column i + 1, so 5 is the highest index allowed and
        // the seventh width is the last one touched.
        if (leftHeld && Tab == 3 && i >= 0 && i <= 5) {
            const double TableW = std::max(BattleTableX2 - BattleTableX1, 0.001);
            double Before = 0.0;
            for (int k = 0; k < i; ++k)
                Before += BattleColumnWidths[k];
            const double Pair = BattleColumnWidths[i] + BattleColumnWidths[i + 1];
            const double TargetLeft = (mx - BattleTableX1) / TableW - Before;
            // Widths are shares of the table. With a table from -0.8 to 0.8, 0.2 taken by earlier
            // columns and a pair of 0.15 and 0.10, a pointer at -0.16 asks for 0.4 - 0.2 = 0.20,
            // and the neighbour keeps 0.05. Neither side may fall below 0.045, which here caps the
            // left one at 0.205.
            BattleColumnWidths[i] = std::clamp(TargetLeft, 0.045, std::max(Pair - 0.045, 0.045));
            BattleColumnWidths[i + 1] = Pair - BattleColumnWidths[i];
            return;
        }
        // A released button, a change of page or an index out of range ends the drag, and the
        // frame then goes on with the later steps.
        BattleColumnDragging = false;
        BattleColumnDragIndex = -1;
    }

    // The initialisers must follow the order of the struct's members. Six of them are references
    // to double, so two swapped by mistake would still compile and only show as a bar that scrolls
    // wrongly.
    LobbyScrollBar RoomChatBar{RoomChatScrollX1, RoomChatScrollX2, RoomChatScrollTrackTop, RoomChatScrollTrackBottom,
                               RoomChatScrollThumbTop, RoomChatScrollThumbBottom, RoomChatScrollDragging,
                               RoomChatScrollDragOffset, RoomChatScrollLines, RoomChatMaxScrollLines, true};
    LobbyScrollBar RoomPlayerBar{RoomPlayerScrollX1, RoomPlayerScrollX2, RoomPlayerScrollTrackTop,
                                 RoomPlayerScrollTrackBottom, RoomPlayerScrollThumbTop, RoomPlayerScrollThumbBottom,
                                 RoomPlayerScrollDragging, RoomPlayerScrollDragOffset, RoomPlayerScrollRows,
                                 RoomPlayerMaxScrollRows, false};
    LobbyScrollBar ChannelBar{ChatChannelScrollX1, ChatChannelScrollX2, ChatChannelScrollTrackTop,
                              ChatChannelScrollTrackBottom, ChatChannelScrollThumbTop, ChatChannelScrollThumbBottom,
                              ChatChannelScrollDragging, ChatChannelScrollDragOffset, ChatChannelScrollRows,
                              ChatChannelMaxScrollRows, false};
    LobbyScrollBar MainChatBar{MainChatScrollX1, MainChatScrollX2, MainChatScrollTrackTop, MainChatScrollTrackBottom,
                               MainChatScrollThumbTop, MainChatScrollThumbBottom, MainChatScrollDragging,
                               MainChatScrollDragOffset, MainChatScrollLines, MainChatMaxScrollLines, true};
    LobbyScrollBar DownloadBar{DownloadScrollX1, DownloadScrollX2, DownloadScrollTrackTop, DownloadScrollTrackBottom,
                               DownloadScrollThumbTop, DownloadScrollThumbBottom, DownloadScrollDragging,
                               DownloadScrollDragOffset, DownloadScrollRows, DownloadMaxScrollRows, false};

    // 6. The room split, then each thumb drag; one that goes on ends the frame.
    if (RoomSplitDragging) {
        if (leftHeld && transformMode) {
            // The ratio is the pointer's height within the layout: between -0.6 and 0.4 a pointer
            // at -0.1 gives 0.5. Leaving transform mode ends the drag just as releasing the button
            // does.
            RoomChatSplitRatio = std::clamp(
                (my - RoomSplitLayoutBottom) / std::max(RoomSplitLayoutTop - RoomSplitLayoutBottom, 0.001), 0.3, 0.7);
            return;
        }
        RoomSplitDragging = false;
    }
    {
        LobbyScrollBar* Dragged[] = {&RoomChatBar, &RoomPlayerBar, &ChannelBar, &MainChatBar, &DownloadBar};
        // Each entry is the page on which the bar at the same index is shown, so both arrays must
        // be changed together and agree with the pages tested in steps 14 and 15.
        const int Pages[] = {4, 4, 2, 2, 6};
        for (int k = 0; k < 5; ++k) {
            LobbyScrollBar& Bar = *Dragged[k];
            if (!Bar.Dragging)
                continue;
            if (leftHeld && Tab == Pages[k] && Bar.Max > 0) {
                const double ThumbH = LobbyThumbHeight(Bar);
                // The offset taken at the grab keeps the same point of the thumb under the
                // pointer: a thumb with its top at 0.50 grabbed at 0.45 stores 0.05, and a pointer
                // at 0.30 then puts the top at 0.35. The bounds keep the whole thumb inside the
                // track.
                const double NewTop = std::min(Bar.TrackTop, std::max(Bar.TrackBottom + ThumbH, my + Bar.DragOffset));
                LobbyScrollTo(*this, Bar, NewTop, ThumbH, true);
                return;
            }
            // The drag also ends when the page changes or the content no longer needs scrolling,
            // so a flag cannot carry over to another page's layout.
            Bar.Dragging = false;
        }
    }

    // 7. The modal lets only its own buttons through.
    if (Window->ModalVisible) {
        // The return below does not depend on a button being hit, so wheel turns, right presses
        // and clicks beside the buttons also stop here and leave the page under the modal alone.
        if (leftPressed)
            if (const Hit* Button = TopmostHit(mx, my, LobbyIsModalAction)) {
                if (Button->What == Action::ConfirmModalYes)
                    Window->ConfirmModalYes();
                else
                    Window->CloseModal();
            }
        return;
    }

    // 8.
    const bool chatAreaHover = (Tab == 2 && PointIn(mx, my, MainChatX1, MainChatYTop, MainChatX2, MainChatYBottom))
                            || (Tab == 4 && PointIn(mx, my, RoomChatX1, RoomChatYTop, RoomChatX2, RoomChatYBottom));
    // Later steps test this before they take a left press for links, chat selection, scroll bars
    // or column grabs. A press on a picker entry thus falls through to the dispatch in step 19
    // even when the picker covers one of those.
    bool dropdownItemHover = bOverPicker;
    if (DropdownOpen)
        for (const Hit& Item : Hits)
            if (LobbyIsDropdownItem(OpenDropdown, Item.What) && PointIn(mx, my, Item.X1, Item.YTop, Item.X2, Item.YBottom))
                dropdownItemHover = true;

    // 9. The context menu takes the press that closes it.
    if (leftPressed && ChatContextMenuOpen) {
        if (const Hit* Row = TopmostHit(mx, my, LobbyIsMenuAction)) {
            if (Row->What == Action::CopyChatLink)
                DesktopClipboard::WriteText(Row->Text);
            else
                CopySelectedChatToClipboard();
            ChatContextMenuOpen = false;
            return;
        }
        // A press beside the menu's rows closes it but does not end the frame, so the same click
        // can still open a link, start a selection or reach a control.
        ChatContextMenuOpen = false;
    }

    // 10. The selection follows a held button.
    if (ChatSelecting && !dropdownItemHover) {
        if (leftHeld) {
            const int Line = ChatLineAt(mx, my);
            UpdateChatSelection(Line, ChatCharAt(Line, mx));
            return;
        }
        // Releasing the button ends only the dragging; the selected text stays, ready to be
        // copied.
        ChatSelecting = false;
    }

    // 11. A right press on a link or a chat line selects it (unless selected) and opens the menu.
    if (rightPressed) {
        const Hit* Link = TopmostHit(mx, my, LobbyIsLinkAction);
        const int Line = ChatLineAt(mx, my);
        if (Link || (chatAreaHover && Line >= 0)) {
            const std::string LinkText = Link ? Link->Text : std::string();
            // A line that is already selected is left as it is, so a right press inside a longer
            // selection offers all of it for copying instead of shrinking it to one line.
            if (Line >= 0 && !IsChatLineSelected(Line))
                BeginChatSelection(Line, ChatCharAt(Line, mx));
            ChatContextMenuX = mx;
            ChatContextMenuY = my;
            ChatContextLink = LinkText;
            // The right press is no drag, so the flag is cleared before step 10 can take the next
            // frame's pointer movement as one.
            ChatSelecting = false;
            ChatContextMenuOpen = true;
            return;
        }
        ChatContextMenuOpen = false;
    }

    // 12. Links open on a left press.
    if (leftPressed && !dropdownItemHover)
        if (const Hit* Link = TopmostHit(mx, my, LobbyIsLinkAction)) {
            // This must come before the chat selection in step 13, as a press on a link within the
            // chat would otherwise begin a selection there and never open it.
            OpenLink(Link->Text);
            ChatContextMenuOpen = false;
            return;
        }

    // 13. A press in the chat starts a selection; between lines it clears it.
    if (leftPressed && chatAreaHover && !dropdownItemHover) {
        const int Line = ChatLineAt(mx, my);
        if (Line >= 0) {
            BeginChatSelection(Line, ChatCharAt(Line, mx));
            return;
        }
        // The frame goes on after clearing, so a press on empty chat space can still land on a
        // scroll bar or a control.
        ClearChatSelection();
    }

    // 14. Wheel scrolling: an open picker under the pointer scrolls alone, else by page.
    if ((wheelUp || wheelDown) && bOverPicker) {
        // With 20 entries and 8 shown the first visible entry ranges from 0 to 12, and two notches
        // up from 5 lead to 3. A negative DropdownFirst marks a picker whose position is not set
        // yet, and the colour grid does not scroll; in both cases the wheel turn is still
        // swallowed.
        if (OpenDropdown != Action::LocalColor && DropdownFirst >= 0)
            DropdownFirst = std::clamp(DropdownFirst - (wheelUpNotches - wheelDownNotches), 0,
                                       std::max(PickerEntryCount() - DropdownShown, 0));
        return;
    }
    if (wheelUp || wheelDown) {
        // Positive means up. Two notches up therefore add 6 lines to the room chat's position and
        // take 6 rows from the player list's.
        const int Step = wheelUpNotches - wheelDownNotches;
        bool bScrolled = false;
        if (Tab == 4) {
            if (PointIn(mx, my, RoomChatX1, RoomChatYTop, RoomChatX2, RoomChatYBottom)) {
                RoomChatScrollLines = std::clamp(RoomChatScrollLines + 3 * Step, 0, std::max(RoomChatMaxScrollLines, 0));
                InvalidateChatViewport();
                bScrolled = true;
            } else if (PointIn(mx, my, RoomPlayerListX1, RoomPlayerListYTop, RoomPlayerListX2, RoomPlayerListYBottom)) {
                RoomPlayerScrollRows = std::clamp(RoomPlayerScrollRows - 3 * Step, 0, std::max(RoomPlayerMaxScrollRows, 0));
                bScrolled = true;
            }
        } else if (Tab == 2) {
            if (PointIn(mx, my, ChatChannelListX1, ChatChannelListYTop, ChatChannelListX2, ChatChannelListYBottom)) {
                ChatChannelScrollRows =
                    std::clamp(ChatChannelScrollRows - 4 * Step, 0, std::max(ChatChannelMaxScrollRows, 0));
                bScrolled = true;
            } else if (PointIn(mx, my, MainChatX1, MainChatYTop, MainChatX2, MainChatYBottom)) {
                MainChatScrollLines = std::clamp(MainChatScrollLines + 3 * Step, 0, std::max(MainChatMaxScrollLines, 0));
                InvalidateChatViewport();
                bScrolled = true;
            }
        } else if (Tab == 6) {
            // The right edge is that of the scroll bar, not of the list, so the wheel also works
            // with the pointer on the bar.
            if (PointIn(mx, my, DownloadListX1, DownloadListYTop, DownloadScrollX2, DownloadListYBottom)) {
                DownloadScrollRows = std::clamp(DownloadScrollRows - 5 * Step, 0, std::max(DownloadMaxScrollRows, 0));
                bScrolled = true;
            }
        }
        if (bScrolled) {
            // The picker's place was copied from its control when it opened and would not follow
            // the scrolled rows, so it is closed. This happens even when the position was already
            // at its limit.
            DropdownOpen = false;
            return;
        }
    }

    // 15. A press on a scroll bar: on the thumb it grabs it, elsewhere the thumb jumps there.
    if (leftPressed && !dropdownItemHover) {
        std::vector<LobbyScrollBar*> Bars;
        if (Tab == 4)
            Bars = {&RoomChatBar, &RoomPlayerBar};
        else if (Tab == 2)
            Bars = {&ChannelBar, &MainChatBar};
        else if (Tab == 6)
            Bars = {&DownloadBar};
        for (LobbyScrollBar* Bar : Bars) {
            // Max is 0 when everything fits, and such a bar takes no press. Skipping it here also
            // upholds what LobbyScrollTo needs of Max.
            if (Bar->Max <= 0 || !PointIn(mx, my, Bar->X1, Bar->TrackTop, Bar->X2, Bar->TrackBottom))
                continue;
            const double ThumbH = LobbyThumbHeight(*Bar);
            if (my >= Bar->ThumbBottom && my <= Bar->ThumbTop) {
                Bar->Dragging = true;
                Bar->DragOffset = Bar->ThumbTop - my;
                if (Bar->bLines)
                    InvalidateChatViewport();
            } else {
                // The thumb is centred on the pointer: on a track from 0.8 to -0.2 with a thumb
                // 0.2 high, a press at 0.1 gives a top of 0.2, which is 0.6 / 0.8 = 0.75 of the
                // travel and row 30 of 40. Dragging stays unset, so moving on with the button held
                // does not pull the thumb along.
                const double NewTop = std::min(Bar->TrackTop, std::max(Bar->TrackBottom + ThumbH, my + ThumbH / 2.0));
                LobbyScrollTo(*this, *Bar, NewTop, ThumbH, false);
            }
            DropdownOpen = false;
            return;
        }
    }

    // 16. Column and split grabs; transform mode grabs columns anywhere in the table and the split.
    if (leftPressed && !dropdownItemHover) {
        const bool inHeader =
            PointIn(mx, my, BattleTableX1, BattleHeaderYTop, BattleTableX2, BattleHeaderYBottom);
        const bool inTableX = mx >= BattleTableX1 && mx <= BattleTableX2;
        const bool bColumnTest =
            Tab == 3
            && (transformMode ? inTableX && ((my >= BattleTableYBottom && my <= BattleTableYTop) || inHeader) : inHeader);
        if (bColumnTest)
            for (int i = 0; i <= 5; ++i)
                if (std::fabs(mx - BattleColumnSplitX[i]) <= 0.01) {
                    // The first boundary within 0.01 of the pointer is taken. From the next frame
                    // on step 5 moves it, and the mark for widths set by hand is made at the grab,
                    // even if the pointer never moves.
                    BattleColumnDragging = true;
                    BattleColumnsSetByHand = true;
                    BattleColumnDragIndex = i;
                    DropdownOpen = false;
                    return;
                }
        if (transformMode && PointIn(mx, my, RoomSplitX1, RoomSplitYTop, RoomSplitX2, RoomSplitYBottom)) {
            RoomSplitDragging = true;
            DropdownOpen = false;
            return;
        }
    }

    // 17. The pointing hand over a link.
    if (Shell && TopmostHit(mx, my, LobbyIsLinkAction))
        Shell->SetCursor(Tarvik::CursorHand, true);

    // 18. Frame-rate hold: a step at the press, another after 0.35 s, then every 0.06 s.
    {
        const Hit* RateHit = TopmostHit(mx, my, LobbyIsRateAction);
        const Action Hovered = RateHit ? RateHit->What : Action::None;
        const double Now = LobbyInputNowSeconds();
        if (leftHeld && leftPressed && RateHit) {
            // There is no return here, so the press runs on to step 19, whose dispatch makes the
            // first step. A press at 10.00 s thus steps at once and may repeat from 10.35 s.
            RateHoldAction = Hovered;
            RateHoldNextSeconds = Now + 0.35;
        } else if (leftHeld && !leftPressed) {
            // Repeats need the pointer on the button that was pressed. Sliding off pauses them and
            // coming back resumes them, because the held action is forgotten only on release. The
            // next time counts from now, so a slow frame yields one step and no burst to catch up.
            if (RateHoldAction != Action::None && RateHoldAction == Hovered && Now >= RateHoldNextSeconds) {
                Window->AdjustRate(RateHoldAction == Action::RateUp ? 1 : -1);
                RateHoldNextSeconds = Now + 0.06;
                return;
            }
        } else if (!leftHeld) {
            RateHoldAction = Action::None;
            RateHoldNextSeconds = 0.0;
        }
    }
    // Controls act on the press, not on the release, so a frame with only movement, a held button
    // or an unused wheel turn ends here.
    if (!leftPressed && !rightPressed)
        return;

    // 19. The click goes to the topmost hit; a right press reaches only the side control.
    if (const Hit* Target = TopmostHit(mx, my))
        Dispatch(*Target, rightPressed);
}

void SpringLobbyView::ToggleDropdown(const Hit& Target, double RightEdge)
{
    // Pressing the control of the open picker closes it, while pressing another control moves the
    // picker there. The test must run before OpenDropdown is overwritten, or each press would look
    // like one on the same control.
    DropdownOpen = !(DropdownOpen && OpenDropdown == Target.What);
    OpenDropdown = Target.What;
    DropdownX1 = Target.X1;
    DropdownTop = Target.YTop + 0.002;
    DropdownX2 = RightEdge;
    // Both -1 values mean not set yet: the wheel leaves the list alone until it has a position,
    // and the keyboard starts from the selected entry.
    DropdownFirst = -1;
    DropdownKeyEntry = -1;
}

// Returns true only when the key was used, so the caller can pass on the rest. With no open picker
// or no entries no key is taken.
bool SpringLobbyView::HandlePickerKey(int KeySym)
{
    const int Count = PickerEntryCount();
    if (!Window || !DropdownOpen || Count < 1)
        return false;
    // The colour grid moves by rows of four and by cells; the lists by entries and pages.
    const bool bGrid = OpenDropdown == Action::LocalColor;
    const int Row = bGrid ? 4 : 1, Page = bGrid ? 16 : std::max(DropdownShown, 1);
    // Movement starts from the last entry reached by key, else from the selected one, else from
    // the first. In the colour grid a selected entry 5 moves down to 9, and then right to 10.
    int Entry = DropdownKeyEntry >= 0 ? DropdownKeyEntry : std::max(PickerSelectedEntry(), 0);
    switch (KeySym) {
    case static_cast<int>(sdl_compat::SDLK_UP): Entry -= Row; break;
    case static_cast<int>(sdl_compat::SDLK_DOWN): Entry += Row; break;
    case static_cast<int>(sdl_compat::SDLK_LEFT):
    case static_cast<int>(sdl_compat::SDLK_RIGHT):
        if (!bGrid)
            return false;
        Entry += KeySym == static_cast<int>(sdl_compat::SDLK_LEFT) ? -1 : 1;
        break;
    case static_cast<int>(sdl_compat::SDLK_PAGEUP): Entry -= Page; break;
    case static_cast<int>(sdl_compat::SDLK_PAGEDOWN): Entry += Page; break;
    case static_cast<int>(sdl_compat::SDLK_HOME): Entry = 0; break;
    case static_cast<int>(sdl_compat::SDLK_END): Entry = Count - 1; break;
    case static_cast<int>(sdl_compat::SDLK_RETURN):
    case static_cast<int>(sdl_compat::SDLK_KP_ENTER): {
        const Action Item = OpenDropdown == Action::LocalTeam   ? Action::SelectTeam
                            : OpenDropdown == Action::LocalAlly ? Action::SelectAlly
                            : OpenDropdown == Action::LocalSide ? Action::SelectSide
                                                                : Action::SelectColor;
        // Enter goes through the same dispatch as a click, which also closes the picker. The
        // rectangle may be all zeros because the four select actions read only the value, here the
        // entry's index.
        Dispatch(Hit{0.0, 0.0, 0.0, 0.0, Item, std::clamp(Entry, 0, Count - 1), {}}, false);
        return true;
    }
    default: return false;
    }
    // Entries stop at both ends and do not wrap round, so a page step past the end lands on the
    // last one.
    DropdownKeyEntry = std::clamp(Entry, 0, Count - 1);
    if (!bGrid && DropdownFirst >= 0 && DropdownShown > 0) {
        // The list scrolls just far enough to show the entry: with 8 shown from 0, moving to entry
        // 8 makes 1 the first.
        if (DropdownKeyEntry < DropdownFirst)
            DropdownFirst = DropdownKeyEntry;
        else if (DropdownKeyEntry >= DropdownFirst + DropdownShown)
            DropdownFirst = DropdownKeyEntry - DropdownShown + 1;
    }
    return true;
}

namespace {

// The page action a click takes, whose refusal the page says; None for the rest.
SpringLobbyWindow::PageAction LobbyInputPageAction(SpringLobbyView::Action What)
{
    using A = SpringLobbyView::Action;
    using P = SpringLobbyWindow::PageAction;
    // An action without a case here counts as None, so a new one whose refusal the page should
    // tell needs its own entry.
    switch (What) {
    case A::Connect:
    case A::Login:
    case A::Register:
    case A::ConfirmRegistration: return P::Connect;
    case A::Join: return P::Join;
    case A::Leave: return P::Leave;
    case A::Launch:
    case A::LaunchStart:
    case A::ReconnectBattle:
    case A::ReconnectSpec: return P::Launch;
    case A::Sync:
    case A::RefreshDownloads:
    case A::DeleteRapidPoolCache:
    case A::DownloadMap:
    case A::DownloadBattleMap:
    case A::DownloadBattleEngine:
    case A::FindBattleMap: return P::Download;
    case A::Chat:
    case A::VoteYes:
    case A::VoteNo: return P::Send;
    default: return P::None;
    }
}

} // namespace

void SpringLobbyView::Dispatch(const Hit& Target, bool bRightPress)
{
    // Window is used without a test, so callers must have checked it, as MouseProcessing and
    // HandlePickerKey do.
    SpringLobbyWindow& W = *Window;
    if (bRightPress) {
        if (Target.What == Action::LocalSide) {
            W.CycleLocalSide(false);
            DropdownOpen = false;
        }
        return;
    }
    // What the value means depends on the action: a page, a row, a palette index or a flag.
    const int V = Target.Value;
    const double Now = LobbyInputNowSeconds();
    // What the action is refused for is said on this page.
    const SpringLobbyWindow::PageActionScope Scope(W, LobbyInputPageAction(Target.What));
    switch (Target.What) {
    case Action::None: break;
    case Action::Tab: W.SetActiveTab(V); break;
    case Action::Connect: W.ConnectToServer(); break;
    case Action::Login: W.Login(); break;
    case Action::Register: W.RegisterAccount(); break;
    case Action::ConfirmRegistration: W.ConfirmRegistration(); break;
    case Action::Logout: W.Logout(); break;
    case Action::SelectLobbySource: W.SetLobbySourcePreset(V); break;
    case Action::Scan: W.QueueLocalContentScan(); break;
    case Action::Join: W.JoinSelectedBattle(); break;
    case Action::Leave: W.LeaveBattle(); break;
    case Action::Ready: W.SendReadyStatus(true, false); break;
    case Action::Spectate: W.SendReadyStatus(false, true); break;
    case Action::Sync: W.SyncSelectedBattle(); break;
    case Action::Launch: W.LaunchSelectedBattle(); break;
    case Action::LaunchStart: W.StartOrLaunchBattle(); break;
    case Action::ReconnectBattle: W.ReconnectRunningBattle(false); break;
    case Action::ReconnectSpec: W.ReconnectRunningBattle(true); break;
    case Action::CloseModal: W.CloseModal(); break;
    case Action::ConfirmModalYes: W.ConfirmModalYes(); break;
    case Action::AutoLaunch: W.ToggleAutoLaunchOnStart(); break;
    case Action::UnreadyOnGameEnd: W.ToggleUnreadyOnGameEnd(); break;
    case Action::SelectRapidRepo: W.SetRapidRepoSource(V == 1 ? "brennix" : "springrts"); break;
    case Action::Host: W.HostBattlePlaceholder(); break;
    case Action::Chat: W.SendChatPlaceholder(); break;
    case Action::SelectBattle: {
        // A second press on the same row within 0.4 s joins it.
        const bool bDouble = LastClickedBattle == V && Now - LastBattleClickSeconds <= 0.4;
        W.SelectBattle(V);
        if (bDouble) {
            // Selecting a battle counts as None for the page, so the join needs a scope of its own
            // for its refusal to be shown. A press at 10.0 s and another on the same row at 10.3 s
            // join; one at 10.5 s only selects.
            const SpringLobbyWindow::PageActionScope JoinScope(W, SpringLobbyWindow::PageAction::Join);
            W.JoinSelectedBattle();
        }
        LastClickedBattle = V;
        LastBattleClickSeconds = Now;
        break;
    }
    case Action::SelectChannel: W.SelectChannel(Target.Text); break;
    case Action::ToggleChatChannels: ChatChannelsCollapsed = !ChatChannelsCollapsed; break;
    case Action::LoginField:
        bHasFocus = true;
        // The value is cast without a range check, so a login hit must carry a valid LoginField
        // number.
        W.SetActiveLoginField(static_cast<SpringLobbyWindow::LoginField>(V));
        W.NoteFieldInput();
        break;
    case Action::OpenUrl: OpenLink(Target.Text); break;
    case Action::LocalTeam:
    case Action::LocalAlly:
        // While a team or ally change is pending the control closes the picker instead of opening
        // one. Otherwise the picker is as wide as its control, but at least 0.06.
        if (W.PendingTeamAllyEdit)
            DropdownOpen = false;
        else
            ToggleDropdown(Target, std::max(Target.X1 + 0.06, Target.X2));
        break;
    case Action::SelectTeam:
        W.SetLocalTeam(V);
        DropdownOpen = false;
        break;
    case Action::SelectAlly:
        W.SetLocalAllyTeam(V);
        DropdownOpen = false;
        break;
    case Action::LocalSide: ToggleDropdown(Target, std::max(Target.X1 + 0.132, Target.X2)); break;
    case Action::SelectSide:
        W.SetLocalSide(V);
        DropdownOpen = false;
        break;
    case Action::LocalColor: ToggleDropdown(Target, Target.X1 + 0.16); break;
    case Action::SelectColor:
        // The range test guards the palette index; a value outside 0 to 15 sets no colour and
        // merely closes the picker.
        if (V >= 0 && V < 16)
            W.SetLocalColor(SpringLobbyWindow::kBattleColorPalette[V]);
        DropdownOpen = false;
        break;
    case Action::LocalReady: W.ToggleLocalReady(); break;
    case Action::LocalSpectator: W.ToggleLocalSpectator(); break;
    case Action::SelectSpectatorMode: W.SetLocalSpectator(V != 0); break;
    case Action::RateDown: W.AdjustRate(-1); break;
    case Action::RateUp: W.AdjustRate(+1); break;
    case Action::RefreshDownloads: W.RefreshMapMirror(); break;
    case Action::DeleteRapidPoolCache: W.ShowRapidCleanupConfirm(); break;
    case Action::DownloadMap: W.DownloadSelectedMap(); break;
    case Action::DownloadBattleMap: W.DownloadBattleMap(); break;
    case Action::DownloadBattleEngine: W.DownloadBattleEngine(); break;
    case Action::ToggleDownloadMissing:
        DownloadMissingOnly = !DownloadMissingOnly;
        // The filter changes how many rows there are, so the old position could lie past the end
        // of the new list.
        DownloadScrollRows = 0;
        break;
    case Action::SelectDownloadMap: {
        const sdl_compat::SDL_Keymod Mods = sdl_compat::SDL_GetModState();
        const bool bToggle = (Mods & sdl_compat::SDL_KMOD_CTRL) != 0;
        const bool bRange = (Mods & sdl_compat::SDL_KMOD_SHIFT) != 0;
        // With Ctrl or Shift held a quick second press only changes the selection and never starts
        // a download.
        const bool bDouble = !bToggle && !bRange && LastClickedDownloadMap == V && Now - LastDownloadMapClickSeconds <= 0.4;
        W.SelectDownloadMap(V, bToggle, bRange);
        if (bDouble) {
            const SpringLobbyWindow::PageActionScope DownloadScope(W, SpringLobbyWindow::PageAction::Download);
            W.DownloadSelectedMap();
        }
        LastClickedDownloadMap = V;
        LastDownloadMapClickSeconds = Now;
        break;
    }
    case Action::SelectEngine: W.SetDefaultEngineExecutable(V); break;
    case Action::FindBattleMap: W.FindBattleMapInDownloads(); break;
    case Action::CopyChatSelection:
        // With the menu open, step 9 handles a left press on its rows itself and has the same
        // effect, so both places should change together.
        CopySelectedChatToClipboard();
        ChatContextMenuOpen = false;
        break;
    case Action::CopyChatLink:
        DesktopClipboard::WriteText(Target.Text);
        ChatContextMenuOpen = false;
        break;
    case Action::ToggleBattleSyncedFilter: BattleFilterSyncedOnly = !BattleFilterSyncedOnly; break;
    case Action::ToggleBattleJoinableFilter: BattleFilterJoinableOnly = !BattleFilterJoinableOnly; break;
    // The five modes run in a ring, so mode 4 is followed by mode 0.
    case Action::SortBattles: BattleSortMode = (BattleSortMode + 1) % 5; break;
    case Action::VoteYes: W.SendVote(true); break;
    case Action::VoteNo: W.SendVote(false); break;
    }
}
