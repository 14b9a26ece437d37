// The remote sound output behind the Opus decoder: a real PipeWire session (our own daemons)
// takes it; without a daemon the set-up fails with its sentence and the flag stays down.
#include <gtest/gtest.h>

#include "bridge_env.h"
#include "pipewire_peer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace bridge_test;

TEST(codec, remote_audio_PlaysThroughThePipeWirePeer)
{
    rtc_test::Sandbox Box;
    tarvik_test::PipeWirePeer Peer; // outlives the bridge and its player
    std::string Error;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
    RTC::RTCVideoBridge::RuntimeState& S = Access::Runtime(*Bridge);

    Error = "untouched";
    ASSERT_TRUE(Access::InitRemoteAudioDecoder(*Bridge, &Error)) << Error;
    EXPECT_EQ(Error, "untouched");
    EXPECT_TRUE(S.RemoteAudioPlaybackReady.load());
    ASSERT_NE(S.RemoteAudioDecodeContext, nullptr);
    EXPECT_EQ(S.RemoteAudioDecodeContext->codec_id, AV_CODEC_ID_OPUS);
    EXPECT_EQ(S.RemoteAudioDecodeContext->sample_rate, 48000);
    EXPECT_EQ(S.RemoteAudioDecodeContext->ch_layout.nb_channels, 2);
    EXPECT_NE(S.RemoteAudioDecodeFrame, nullptr);
    EXPECT_NE(S.RemoteAudioDecodePacket, nullptr);
    ASSERT_NE(S.RemoteAudioPlayer, nullptr);
    EXPECT_NE(Bridge->StatusText().find(" out=on "), std::string::npos) << Bridge->StatusText();

    // Everything in place: a second call changes nothing.
    const PipeWirePlayer* Player = S.RemoteAudioPlayer.get();
    ASSERT_TRUE(Access::InitRemoteAudioDecoder(*Bridge, &Error));
    EXPECT_EQ(S.RemoteAudioPlayer.get(), Player);

    Bridge->Stop();
    EXPECT_EQ(S.RemoteAudioPlayer, nullptr);
    EXPECT_EQ(S.RemoteAudioDecodeContext, nullptr);
}

TEST(codec, remote_audio_FailsWithoutADaemon)
{
    rtc_test::Sandbox Box;
    video_test::NoPipeWire Silent;
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
    RTC::RTCVideoBridge::RuntimeState& S = Access::Runtime(*Bridge);
    Access::SetStatusText(*Bridge, "Before remote audio.");

    std::string Error;
    EXPECT_FALSE(Access::InitRemoteAudioDecoder(*Bridge, &Error));
    EXPECT_EQ(Error, "Could not initialize remote audio playback.");
    EXPECT_FALSE(S.RemoteAudioPlaybackReady.load());
    EXPECT_EQ(S.RemoteAudioPlayer, nullptr);
    // The decoder objects made before the output stay for Stop; the status is untouched.
    EXPECT_NE(S.RemoteAudioDecodeContext, nullptr);
    EXPECT_EQ(Access::RawStatus(*Bridge), "Before remote audio.");
    // Without an output the set-up is tried again, and fails again.
    Error.clear();
    EXPECT_FALSE(Access::InitRemoteAudioDecoder(*Bridge, &Error));
    EXPECT_EQ(Error, "Could not initialize remote audio playback.");
    Bridge->Stop();
    EXPECT_EQ(S.RemoteAudioDecodeContext, nullptr);
}
