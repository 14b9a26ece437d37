// sftp:// URIs typed by users or stored in panes: any bytes parse or give one of the
// parser's sentences, and what parses survives being built and parsed again. The same
// bytes go to the number parser of the tuning variables and, as a server path, to the
// directory cache's normalisation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"

using namespace divazaduvudremote_internal;

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

// The bracketed form a host with ":" is written in carries it unencoded, so it cannot hold
// a byte that splits the URI ("/", "@", "]") or an escape that decodes again. Such hosts are
// not valid host names; the round trip is not asked of them.
bool BracketedFormCarries(const std::string& Host)
{
    if (Host.find(':') == std::string::npos)
        return true;
    return Host.find_first_of("/@]") == std::string::npos && PercentDecode(Host) == Host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);

    ::setenv("USER", "fuzz", 1);
    ParsedRemotePath Parsed;
    std::string Error;
    if (ParseRemotePathImpl(Text, Parsed, Error)) {
        Check(Error.empty() && !Parsed.User.empty() && !Parsed.Host.empty() && Parsed.Port != 0);
        Check(!Parsed.Path.empty() && Parsed.Path[0] == '/');
        if (BracketedFormCarries(Parsed.Host)) {
            const std::string Built = BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, Parsed.Path);
            ParsedRemotePath Again;
            Check(ParseRemotePathImpl(Built, Again, Error));
            Check(Again.User == Parsed.User && Again.Host == Parsed.Host && Again.Port == Parsed.Port &&
                  Again.Path == Parsed.Path);
        }
        Check(DIVazaduvudIsRemotePath(DIVazaduvudRemoteParentPath(Text)));
    } else {
        Check(!Error.empty());
        Check(DIVazaduvudRemoteParentPath(Text).empty());
    }
    ::unsetenv("USER");
    (void)ParseRemotePathImpl(Text, Parsed, Error);

    Check(PercentDecode(PercentEncodePath(Text)) == Text);
    Check(PercentDecode(PercentEncodeAuthorityPart(Text)) == Text);
    (void)RemoteParentDirectory(Text);
    (void)JoinRemoteDirectory(Text, Text);
    std::string Output;
    (void)ResolveRemoteTarget(Text, Text, Output, Error);
    Check(ResolveRemoteTarget(Text, "sftp://u@h:22/base", Output, Error));
    Check(DIVazaduvudIsRemotePath(Output));

    std::uint64_t Count = 0;
    if (ParseSftpEnvironmentCount(Text.c_str(), Count))
        Check(Count != 0 && std::string(Text.c_str()).find_first_not_of("0123456789") == std::string::npos);
    const std::string Normal = DIVazaduvudRemoteDirectoryCache::Normalize(Text);
    Check(!Normal.empty() && DIVazaduvudRemoteDirectoryCache::Normalize(Normal) == Normal);
    const std::string Up = DIVazaduvudRemoteDirectoryCache::Parent(Normal);
    Check(DIVazaduvudRemoteDirectoryCache::Normalize(Up) == Up);
    DIVazaduvudRemoteDirectoryCache Cache;
    Cache.Remember(Text);
    Check(Cache.Contains(Text) && Cache.Contains(Up));
    Cache.ForgetTree(Text);
    Check(!Cache.Contains(Text));
    return 0;
}
