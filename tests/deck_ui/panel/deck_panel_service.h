#pragma once
// A deck panel over the real media service on a private PipeWire session's null sink: the
// fixture of DeckCoreTest with the PipeWire peer started and a service slot that the test
// fills (it goes after the panel that plays through it).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "deck/desktop_media_service.h"
#include "deck_panel_core.h"
#include "pipewire_peer.h"

namespace deck_panel_test {

class DeckServiceTest : public DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
    }
    void TearDown() override
    {
        DeckCoreTest::TearDown(); // the panel goes before the service it plays through
        Service.reset();
    }

    tarvik_test::PipeWirePeer Peer;
    std::unique_ptr<DesktopMediaService> Service;
};

} // namespace deck_panel_test
