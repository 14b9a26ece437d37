// ~/.ssh/known_hosts is outside data: any bytes go through the line reader, and an entry
// written after them must still verify (a bad line hides nothing after it), while a
// different key for that host must not. Revoked keys carry line numbers inside the text, and
// a revoked line after the text is always found.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commander/divazaduvudremote_session.h"

using namespace divazaduvudremote_internal;

namespace {

constexpr const char kHost[] = "anchor.tarvik.test";
constexpr const char kKey[] = "AAAAC3NzaC1lZDI1NTE5AAAAICwhrnzYjD2kdoBgbt0fk7tVT2p+SiaFnMbtc4+FqErT";
constexpr const char kOtherKey[] = "AAAAC3NzaC1lZDI1NTE5AAAAIKXRkhoTkjp2DQclrQ+tc68ljVZhbz1w36pVbzz9I1gu";

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

int CheckKey(LIBSSH2_KNOWNHOSTS* Hosts, const char* Key)
{
    const int Mask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_BASE64 | LIBSSH2_KNOWNHOST_KEY_ED25519;
    return libssh2_knownhost_checkp(Hosts, kHost, 2222, Key, std::char_traits<char>::length(Key), Mask, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // One session for the whole run: the collection only needs it for its allocator.
    static LIBSSH2_SESSION* Session = [] {
        Check(InitializeSshLibrary() == 0);
        return libssh2_session_init();
    }();
    Check(Session != nullptr);

    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    LIBSSH2_KNOWNHOSTS* Hosts = libssh2_knownhost_init(Session);
    Check(Hosts != nullptr);
    std::vector<RevokedHostKey> Revoked;
    const std::size_t Accepted = ReadKnownHostsText(Hosts, Text, &Revoked);
    Check(Accepted <= Size);
    const std::size_t LineCount = static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1;
    for (const RevokedHostKey& Each : Revoked)
        Check(!Each.Blob.empty() && Each.Line >= 1 && Each.Line <= LineCount);
    const std::size_t RevokedBefore = Revoked.size();
    LIBSSH2_KNOWNHOSTS* Scratch = libssh2_knownhost_init(Session);
    Check(Scratch != nullptr);
    Check(ReadKnownHostsText(Scratch, std::string("\n@revoked * ssh-ed25519 ") + kKey + "\n", &Revoked) == 0);
    Check(Revoked.size() == RevokedBefore + 1 && Revoked.back().Line == 2 && Revoked.back().Blob.size() == 51);
    libssh2_knownhost_free(Scratch);
    const int Before = CheckKey(Hosts, kKey);
    Check(Before == LIBSSH2_KNOWNHOST_CHECK_MATCH || Before == LIBSSH2_KNOWNHOST_CHECK_MISMATCH ||
          Before == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND || Before == LIBSSH2_KNOWNHOST_CHECK_FAILURE);

    const std::string Anchor = std::string("\n[") + kHost + "]:2222 ssh-ed25519 " + kKey + "\n";
    Check(ReadKnownHostsText(Hosts, Anchor) == 1);
    Check(CheckKey(Hosts, kKey) == LIBSSH2_KNOWNHOST_CHECK_MATCH);
    // The fuzzed text may itself hold the other key for the host; only a fresh collection
    // tells what the anchor alone says.
    libssh2_knownhost_free(Hosts);

    Hosts = libssh2_knownhost_init(Session);
    Check(ReadKnownHostsText(Hosts, Anchor) == 1);
    Check(CheckKey(Hosts, kOtherKey) == LIBSSH2_KNOWNHOST_CHECK_MISMATCH);
    libssh2_knownhost_free(Hosts);
    return 0;
}
