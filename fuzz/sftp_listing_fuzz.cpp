// Listing records come from the server: any name with any attribute record goes through
// the entry builder. Refused names are exactly the ones no walk may join; an accepted one
// stays inside its directory, and the labels keep their rules ("-" without a value, no
// size for a directory).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commander/divazaduvudremote_ops.h"
#include "commander/divazaduvudremote_transfer.h"

using namespace divazaduvudremote_internal;

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

template <typename T>
T Take(const std::uint8_t*& Data, std::size_t& Size)
{
    T Value{};
    const std::size_t Count = Size < sizeof(T) ? Size : sizeof(T);
    std::memcpy(&Value, Data, Count);
    Data += Count;
    Size -= Count;
    return Value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const char* const kDirectories[] = {"/", "/home/user", "/srv/a b/", ".", "", "/x/../y"};
    const auto Pick = Take<std::uint8_t>(Data, Size);
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    Attributes.flags = Take<unsigned long>(Data, Size);
    Attributes.filesize = Take<std::uint64_t>(Data, Size);
    Attributes.permissions = Take<unsigned long>(Data, Size);
    Attributes.mtime = Take<unsigned long>(Data, Size);
    Attributes.atime = Take<unsigned long>(Data, Size);
    const std::string Name(reinterpret_cast<const char*>(Data), Size);
    const std::string Directory = kDirectories[Pick % (sizeof(kDirectories) / sizeof(kDirectories[0]))];

    // Conflict sides take any attribute record: a directory never carries a size, a time of
    // 0 is a time without a date, and the ticks are the whole seconds.
    for (const bool bSource : {true, false}) {
        DIVazaduvudTransferConflict Conflict;
        FillConflictAttributes(Conflict, Attributes, bSource);
        const bool bDirectory = bSource ? Conflict.bSourceDirectory : Conflict.bDestinationDirectory;
        const bool bHasSize = bSource ? Conflict.bSourceHasSize : Conflict.bDestinationHasSize;
        const bool bHasTime = bSource ? Conflict.bSourceHasModifiedTime : Conflict.bDestinationHasModifiedTime;
        const std::int64_t Ticks = bSource ? Conflict.SourceModifiedTicks : Conflict.DestinationModifiedTicks;
        const std::string& Date = bSource ? Conflict.SourceDate : Conflict.DestinationDate;
        Check(bDirectory == IsDirectory(Attributes));
        Check(!(bDirectory && bHasSize));
        Check(bHasSize || (bSource ? Conflict.SourceSizeBytes : Conflict.DestinationSizeBytes) == 0);
        Check(Ticks >= 0 && Ticks % 1000000000 == 0);
        Check(bHasTime || (Ticks == 0 && Date.empty()));
        Check(Date.empty() || Date.size() >= 19);
        Check(!(bSource ? Conflict.bDestinationHasSize : Conflict.bSourceHasSize));
    }

    ParsedRemotePath Parsed;
    Parsed.User = "user";
    Parsed.Host = "example.org";
    Parsed.Port = 2222;
    DIVazaduvudEntry Entry;
    const bool bBuilt = BuildRemoteEntry(Parsed, Directory, Name, Attributes, Entry);
    const bool bJoinable = !Name.empty() && Name != "." && Name != ".." &&
                           Name.find('/') == std::string::npos && Name.find('\0') == std::string::npos;
    Check(bBuilt == bJoinable);
    Check(IsRemoteChildName(Name) == bJoinable);
    if (!bBuilt)
        return 0;

    Check(Entry.Name == Name);
    Check(!Entry.bParentLink && Entry.bExists);
    ParsedRemotePath Back;
    std::string Error;
    Check(ParseRemotePathImpl(Entry.Path, Back, Error));
    Check(Back.User == "user" && Back.Host == "example.org" && Back.Port == 2222);
    // The joined path stays inside its directory.
    Check(Back.Path == JoinRemoteDirectory(Directory, Name));
    Check(DIVazaduvudRemoteDirectoryCache::Parent(DIVazaduvudRemoteDirectoryCache::Normalize(Back.Path)) ==
          DIVazaduvudRemoteDirectoryCache::Normalize(JoinRemoteDirectory(Directory, "")));

    Check(Entry.bDirectory == IsDirectory(Attributes));
    Check(Entry.TypeLabel == (Entry.bDirectory ? "Dir" : "File"));
    Check(!(Entry.bDirectory && Entry.bHasSize));
    Check(Entry.bHasSize == (Entry.SizeLabel != "-"));
    Check(!Entry.bHasSize || Entry.SizeBytes == Attributes.filesize);
    Check(Entry.bHasModifiedTime == ((Attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) != 0));
    Check(Entry.ModifiedTicks >= 0);
    Check(Entry.ModifiedLabel == "-" || Entry.ModifiedLabel.size() >= 16);
    Check(Entry.bHasModifiedTime || Entry.ModifiedLabel == "-");
    Check(FormatRemoteTime(Attributes.atime).size() > 0);
    return 0;
}
