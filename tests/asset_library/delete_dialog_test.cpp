// Geometry of the deletion dialogs, their hit tests, the placeholder's flash and the index
// shift of records behind an erased one.
#include <gtest/gtest.h>

#include "asset_delete_dialog.h"

namespace {

using namespace tarvik::asset_library;

float Width(const PreviewRect& R)
{
    return R.x2 - R.x1;
}
float Height(const PreviewRect& R)
{
    return R.y2 - R.y1;
}

TEST(delete_dialog, SizesFollowTheWindow)
{
    const struct
    {
        // Window size, then the expected dialog and button sizes. The dialog is the window less 32
        // each way, capped at 620 by 230 and held at 1 or more: 200 by 150 gives 168 by 118, 652
        // by 262 lands exactly on the cap, and 20 by 20 would give -12, so 1. In the 168 wide
        // dialog the margins take 6 % each and the gap 4 %, which leaves (168 - 20.16 - 6.72) / 2
        // = 70.56 for a button.
        int W, H;
        float DialogW, DialogH, ButtonW;
    } kCases[] = {
        {200, 150, 168.0f, 118.0f, (168.0f - 2 * 0.06f * 168.0f - 0.04f * 168.0f) * 0.5f},
        {1920, 1080, 620.0f, 230.0f, 277.0f},
        {652, 262, 620.0f, 230.0f, 277.0f},
        {20, 20, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
        const AssetDeleteDialogLayout L = ComputeAssetDeleteDialogLayout(C.W, C.H);
        EXPECT_FLOAT_EQ(Width(L.Dialog), C.DialogW);
        EXPECT_FLOAT_EQ(Height(L.Dialog), C.DialogH);
        EXPECT_FLOAT_EQ(L.Dialog.x1, (C.W - C.DialogW) * 0.5f) << "centred";
        EXPECT_FLOAT_EQ(L.Dialog.y1, (C.H - C.DialogH) * 0.5f);
        EXPECT_NEAR(Width(L.Cancel), C.ButtonW, 1e-3);
        EXPECT_NEAR(Width(L.Confirm), C.ButtonW, 1e-3);
        // The button row hangs from the dialog's bottom edge, from 62 to 16 above it, and keeps
        // that height of 46 in small windows too.
        EXPECT_FLOAT_EQ(L.Cancel.y2, L.Dialog.y2 - 16.0f);
        EXPECT_FLOAT_EQ(L.Confirm.y1, L.Dialog.y2 - 62.0f);
    }
    // At full size: margin 24, gap 18 between the buttons.
    const AssetDeleteDialogLayout L = ComputeAssetDeleteDialogLayout(1920, 1080);
    // The percentages would give 37.2 and 24.8 for a width of 620, so both are at their upper
    // limits here, and a button is (620 - 48 - 18) / 2 = 277 wide.
    EXPECT_FLOAT_EQ(L.Cancel.x1 - L.Dialog.x1, 24.0f);
    EXPECT_FLOAT_EQ(L.Confirm.x1 - L.Cancel.x2, 18.0f);
    EXPECT_FLOAT_EQ(L.Dialog.x2 - L.Confirm.x2, 24.0f);

    const AssetNoticeDialogLayout N = ComputeAssetNoticeDialogLayout(1920, 1080);
    EXPECT_FLOAT_EQ(Width(N.Dialog), 520.0f);
    EXPECT_FLOAT_EQ(Height(N.Dialog), 190.0f);
    EXPECT_FLOAT_EQ(Width(N.Ok), 150.0f);
    EXPECT_FLOAT_EQ((N.Ok.x1 + N.Ok.x2) * 0.5f, (N.Dialog.x1 + N.Dialog.x2) * 0.5f);
    // The notice button keeps 24 on both sides: 150 - 32 - 48 = 70. A window of 70 would give -10,
    // which is held at 1.
    EXPECT_FLOAT_EQ(Width(ComputeAssetNoticeDialogLayout(150, 100).Ok), 150.0f - 32.0f - 48.0f);
    EXPECT_FLOAT_EQ(Width(ComputeAssetNoticeDialogLayout(70, 100).Ok), 1.0f) << "no room for the button";
}

TEST(delete_dialog, EdgesCountAsInside)
{
    const AssetDeleteDialogLayout L = ComputeAssetDeleteDialogLayout(1920, 1080);
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Confirm.x1, L.Confirm.y1), AssetDeleteDialogAction::Confirm);
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Confirm.x2, L.Confirm.y2), AssetDeleteDialogAction::Confirm);
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Cancel.x2, L.Cancel.y1), AssetDeleteDialogAction::Cancel);
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Cancel.x1 - 0.5f, L.Cancel.y1), AssetDeleteDialogAction::None);
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Cancel.x2 + 1.0f, L.Cancel.y1), AssetDeleteDialogAction::None)
        << "the gap between the buttons";
    EXPECT_EQ(HitTestAssetDeleteDialog(L, L.Confirm.x1, L.Confirm.y2 + 0.5f), AssetDeleteDialogAction::None);
    // In a window so small that the buttons meet, Confirm wins.
    const AssetDeleteDialogLayout Tiny = ComputeAssetDeleteDialogLayout(20, 20);
    // Both buttons are 1 wide in a dialog that is itself 1 wide, so they overlap at its middle.
    const float Middle = (Tiny.Dialog.x1 + Tiny.Dialog.x2) * 0.5f;
    ASSERT_EQ(HitTestAssetDeleteDialog(Tiny, Middle, Tiny.Cancel.y1) != AssetDeleteDialogAction::None, true);
    EXPECT_EQ(HitTestAssetDeleteDialog(Tiny, Middle, Tiny.Cancel.y1), AssetDeleteDialogAction::Confirm);

    const AssetNoticeDialogLayout N = ComputeAssetNoticeDialogLayout(800, 600);
    EXPECT_TRUE(HitTestAssetNoticeDialog(N, N.Ok.x1, N.Ok.y1));
    EXPECT_TRUE(HitTestAssetNoticeDialog(N, N.Ok.x2, N.Ok.y2));
    EXPECT_FALSE(HitTestAssetNoticeDialog(N, N.Ok.x2 + 0.5f, N.Ok.y2));
}

TEST(delete_dialog, FlashAlternatesEveryHalfSecond)
{
    const struct
    {
        // Red in the odd half-seconds: 10250 / 500 is 20, which is even, so not red.
        std::uint64_t Ticks;
        bool Red;
    } kCases[] = {{0, false}, {499, false}, {500, true}, {999, true}, {1000, false}, {1500, true}, {10'250, false}};
    for (const auto& C : kCases)
        EXPECT_EQ(AssetDeletedPlaceholderUsesRed(C.Ticks), C.Red) << C.Ticks;
}

TEST(delete_dialog, RecordIndexesShiftPastTheErasedOne)
{
    EXPECT_EQ(RemapAssetRecordIndexAfterErase(3, 5), std::optional<std::uint64_t>(3));
    // The erased record has no new index. For erased index 0 this also matters because 0 - 1 would
    // wrap in an unsigned type.
    EXPECT_EQ(RemapAssetRecordIndexAfterErase(5, 5), std::nullopt);
    EXPECT_EQ(RemapAssetRecordIndexAfterErase(6, 5), std::optional<std::uint64_t>(5));
    EXPECT_EQ(RemapAssetRecordIndexAfterErase(0, 0), std::nullopt);
    EXPECT_EQ(RemapAssetRecordIndexAfterErase(1, 0), std::optional<std::uint64_t>(0));
}

} // namespace
