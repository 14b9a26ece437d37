// Without an X display the clipboard's owner fails once and for all. It is created once per
// process, so this runs in a program of its own.
#include <atomic>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "clipboard_peers.h"
#include "services/desktop_clipboard.h"
#include "services/x11_clipboard.h"

using namespace clipboard_test;

namespace {

TEST(x11, WithoutDisplayWritesAndReadsFail)
{
    ::unsetenv("DISPLAY");

    EXPECT_FALSE(DesktopClipboard::WriteTextX11("first"));
    // Once the owner has failed, later writes fail without waiting for it.
    for (const char* Text : {"second", "third"}) {
        const auto Start = Clock::now();
        EXPECT_FALSE(DesktopClipboard::WriteTextX11(Text));
        EXPECT_LT(SecondsSince(Start), 0.5);
    }

    std::atomic<bool> Stopping{false};
    std::string Text = "stale";
    const auto Start = Clock::now();
    EXPECT_FALSE(DesktopClipboard::ReadTextX11(Stopping, Text));
    EXPECT_EQ(Text, "");
    EXPECT_LT(SecondsSince(Start), 0.5) << "no connection, so nothing to wait for";

    EXPECT_FALSE(DesktopClipboard::InstallX11Providers());
}

} // namespace
