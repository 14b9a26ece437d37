/*
 * Turns the bytes of an S3O file into an S3OModel and lets the browser window swap that model in.
 * ReadS3OModelBytes checks the fixed header, then ReadPieceRecursive walks the piece tree from the
 * root offset, decoding vertices, converting the index table to a triangle list and descending
 * into the children. BinaryView guards the file reads, while one S3OReadState passed down the walk
 * adds up the geometry bytes claimed so far. LoadModel parses into a local model and replaces the
 * window's own only after success; the animation binding, mesh, texture and summary then follow in
 * that order, since each uses what was set before it.
 */
#include "spring/s3oviewerwindow_model.h"

#include <cstring>
#include <new>

#include "core/core.h"
#include "spring/s3oviewerwindow.h"
#include "spring/springmap_files.h"

// Assigning a fresh value resets the counts and strings and frees the whole piece tree, so a
// pointer to a piece taken earlier dangles afterwards.
void S3OModel::Clear()
{
    *this = S3OModel();
}

namespace tarvik_spring {

namespace {

// The header is 12 bytes of magic and ten 4-byte words: 12 + 40 = 52. A piece record is ten
// integers and three floats, 13 * 4 = 52, and a vertex is eight floats, 32 bytes.
constexpr std::uint64_t S3OHeaderBytes = 52;
constexpr std::uint64_t S3OPieceRecordBytes = 52;
constexpr std::uint64_t S3OVertexRecordBytes = 32;
constexpr std::size_t S3OMaxNameBytes = 4096;
// The root is read at depth 0, so depths 0 to 128 pass and a chain of 129 pieces is the longest
// accepted. This also ends a walk in which a child offset points back to an ancestor.
constexpr std::uint32_t S3OMaxDepth = 129; // the depth at which a piece is refused
constexpr std::uint32_t S3OMaxPieces = 4096;
constexpr std::uint32_t S3OMaxPieceVertices = 2000000;
constexpr std::uint32_t S3OMaxPieceIndices = 6000000;

// Little-endian words at a place already known to be inside the file; compilers make each a
// single load.
std::uint32_t S3OLoadU32(const std::uint8_t* At)
{
    // Assembling the word byte by byte gives the same value on any host byte order and needs no
    // alignment, which file offsets do not promise.
    return std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 | std::uint32_t(At[2]) << 16 |
           std::uint32_t(At[3]) << 24;
}

float S3OLoadF32(const std::uint8_t* At)
{
    const std::uint32_t Bits = S3OLoadU32(At);
    float Out;
    // memcpy carries the bit pattern over unchanged; reading the integer through a float pointer
    // would break the aliasing rules.
    std::memcpy(&Out, &Bits, sizeof Out);
    return Out;
}

// Read-only view over the whole file; every range test in 64 bits, so offset + size never wraps.
class BinaryView
{
public:
    BinaryView(const std::uint8_t* Data, std::size_t Size) : Bytes(Data), Length(Size) {}

    std::uint64_t Size() const { return Length; }

    // Subtracting instead of adding keeps the test free of wrap. With Length 100, offset 90 and
    // count 20, 20 <= 10 fails; offset 101 is refused by the first test before the subtraction
    // could go below zero. A count of 0 at exactly Length passes.
    bool CanRead(std::uint64_t Offset, std::uint64_t Count) const
    {
        return Offset <= Length && Count <= Length - Offset;
    }

    // Out is written only on success, so a caller's default survives a refused read.
    bool ReadU32(std::uint64_t Offset, std::uint32_t& Out) const
    {
        if (!CanRead(Offset, 4))
            return false;
        Out = S3OLoadU32(Bytes + Offset);
        return true;
    }

    bool ReadF32(std::uint64_t Offset, float& Out) const
    {
        std::uint32_t Bits = 0;
        if (!ReadU32(Offset, Bits))
            return false;
        std::memcpy(&Out, &Bits, sizeof Out);
        return true;
    }

    // The first byte of a run that CanRead has passed.
    const std::uint8_t* At(std::uint64_t Offset) const { return Bytes + Offset; }

    // Reads up to the first zero byte, the end of the file or MaxBytes, whichever comes first, so
    // a missing terminator gives a cut string and not an error. An offset at or past the end gives
    // an empty string.
    std::string ReadCString(std::uint64_t Offset, std::size_t MaxBytes) const
    {
        if (Offset >= Length)
            return std::string();
        const std::uint64_t Left = Length - Offset;
        // Left is compared in 64 bits before the cast, so the narrowing to size_t happens only for
        // a value already below MaxBytes.
        const std::size_t Limit = Left < MaxBytes ? static_cast<std::size_t>(Left) : MaxBytes;
        const char* Start = reinterpret_cast<const char*>(Bytes + Offset);
        const void* Nul = std::memchr(Start, 0, Limit);
        return std::string(Start, Nul ? static_cast<const char*>(Nul) - Start : Limit);
    }

private:
    const std::uint8_t* Bytes;
    std::size_t Length;
};

struct S3OHeaderRaw
{
    std::string Magic;
    std::uint32_t Version = 0;
    float Radius = 0.0f, Height = 0.0f, MidX = 0.0f, MidY = 0.0f, MidZ = 0.0f;
    std::uint32_t RootPieceOffset = 0;
    std::uint32_t CollisionDataOffset = 0;
    std::uint32_t Texture1Offset = 0;
    std::uint32_t Texture2Offset = 0;
};

// One piece record as it stands in the file. Offsets count from the start of the file, and nothing
// here has been range-tested: ReadPieceRecursive does that before it follows a count or an offset.
struct S3OPieceRaw
{
    std::uint32_t NameOffset = 0;
    std::uint32_t ChildCount = 0;
    std::uint32_t ChildTableOffset = 0;
    std::uint32_t VertexCount = 0;
    std::uint32_t VerticesOffset = 0;
    std::uint32_t VertexType = 0;
    std::uint32_t PrimitiveType = 0;
    std::uint32_t VertexTableSize = 0;
    std::uint32_t VertexTableOffset = 0;
    std::uint32_t CollisionDataOffset = 0;
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetZ = 0.0f;
};

// The walk's state beside the model: pieces may point at the same vertex and index blocks and
// child tables may repeat an offset, so per-piece limits alone would let a small file ask for
// hundreds of gigabytes. The bytes the pieces' blocks take in the file, summed over every piece
// read, must stay within the file.
struct S3OReadState
{
    // Held by reference, so the view must outlive the walk; ReadS3OModelBytes keeps both on its
    // own stack.
    const BinaryView& View;
    // Never exceeds View.Size(), because S3OGeometryFits adds only what still fits.
    std::uint64_t GeometryBytes = 0;
};

bool S3OReadPieceRaw(const BinaryView& View, std::uint64_t Offset, S3OPieceRaw& Raw)
{
    // The array order is the file order of the ten integers. Moving an entry would silently read
    // each field from another's place; the three floats then follow at bytes 40, 44 and 48.
    std::uint32_t* const Fields[] = {&Raw.NameOffset,       &Raw.ChildCount,      &Raw.ChildTableOffset,
                                     &Raw.VertexCount,      &Raw.VerticesOffset,  &Raw.VertexType,
                                     &Raw.PrimitiveType,    &Raw.VertexTableSize, &Raw.VertexTableOffset,
                                     &Raw.CollisionDataOffset};
    std::uint64_t At = Offset;
    for (std::uint32_t* Field : Fields) {
        if (!View.ReadU32(At, *Field))
            return false;
        At += 4;
    }
    return View.ReadF32(At, Raw.OffsetX) && View.ReadF32(At + 4, Raw.OffsetY) &&
           View.ReadF32(At + 8, Raw.OffsetZ);
}

bool S3OGeometryFits(S3OReadState& State, std::uint64_t Bytes, const std::string& Name, std::string& Error)
{
    // The subtraction cannot wrap while the running total stays within the file size. In a
    // 1000-byte file with 900 bytes already claimed, a block of 101 is refused and one of 100 is
    // taken.
    if (Bytes > State.View.Size() - State.GeometryBytes) {
        Error = "S3O geometry exceeds file size at piece '" + Name + "'";
        return false;
    }
    State.GeometryBytes += Bytes;
    return true;
}

// Tests against the count in the file record, which is also the size of Piece.Vertices by the time
// the table is converted. A piece without vertices therefore refuses every index.
bool AppendTriangleIndex(S3OPiece& Piece, std::uint32_t Index, const S3OPieceRaw& Raw, std::string& Error)
{
    if (Index >= Raw.VertexCount) {
        Error = "piece '" + Piece.Name + "' index " + std::to_string(Index) + " is outside vertex count " +
                std::to_string(Raw.VertexCount);
        return false;
    }
    Piece.Indices.push_back(Index);
    return true;
}

// TableBytes is the file's run of Count words, already known to be inside the file.
bool S3OConvertIndexTable(const std::uint8_t* TableBytes, std::size_t Count, const S3OPieceRaw& Raw,
                          S3OPiece& Piece, std::string& Error)
{
    const auto Table = [TableBytes](std::size_t I) { return S3OLoadU32(TableBytes + I * 4); };
    switch (Raw.PrimitiveType) {
    // A plain triangle list, whose words are already in the form Indices wants.
    case 0: {
        if (Count % 3 != 0) {
            Error = "triangle vertex table for piece '" + Piece.Name + "' is not divisible by 3";
            return false;
        }
        // Copied and range-tested in one pass without a branch per index; the first index out
        // of range is looked for only when there is one.
        Piece.Indices.resize(Count);
        std::uint32_t* Out = Piece.Indices.data();
        std::uint32_t Largest = 0;
        for (std::size_t I = 0; I < Count; ++I) {
            const std::uint32_t Index = Table(I);
            Out[I] = Index;
            Largest = Index > Largest ? Index : Largest;
        }
        // Largest decides for the whole table at once. On failure the copy is dropped and the
        // table is replayed through AppendTriangleIndex, which stops at the first bad index and
        // writes the message naming it.
        if (Count != 0 && Largest >= Raw.VertexCount) {
            Piece.Indices.clear();
            for (std::size_t I = 0; I < Count; ++I)
                if (!AppendTriangleIndex(Piece, Table(I), Raw, Error))
                    return false;
        }
        return true;
    }
    case 1:
        // Strips flip their winding at every odd position; triangles with a repeated corner
        // are the joins between strips and carry no area.
        for (std::size_t I = 0; I + 2 < Count; ++I) {
            const std::uint32_t A = Table(I), B = Table(I + 1), C = Table(I + 2);
            // A skipped triangle's indices are not range-tested either, as they never reach
            // Indices. A table of fewer than three words leaves the loop unentered and gives no
            // triangles.
            if (A == B || B == C || A == C)
                continue;
            // For the strip 0 1 2 3, position 0 gives 0,1,2 and position 1 gives 2,1,3: swapping
            // the first two corners keeps both triangles facing the same way.
            const bool bOdd = (I % 2) != 0;
            if (!AppendTriangleIndex(Piece, bOdd ? B : A, Raw, Error) ||
                !AppendTriangleIndex(Piece, bOdd ? A : B, Raw, Error) ||
                !AppendTriangleIndex(Piece, C, Raw, Error))
                return false;
        }
        return true;
    case 2:
        if (Count % 4 != 0) {
            Error = "quad vertex table for piece '" + Piece.Name + "' is not divisible by 4";
            return false;
        }
        // Four corners become two triangles, so eight words need room for 8 / 4 * 6 = 12 indices.
        Piece.Indices.reserve(Count / 4 * 6);
        for (std::size_t I = 0; I < Count; I += 4) {
            // The quad is split along the diagonal from its first to its third corner: 0 1 2 3
            // becomes 0,1,2 and 0,2,3, with the winding kept.
            const std::uint32_t Corners[6] = {Table(I), Table(I + 1), Table(I + 2),
                                              Table(I), Table(I + 2), Table(I + 3)};
            for (std::uint32_t Index : Corners)
                if (!AppendTriangleIndex(Piece, Index, Raw, Error))
                    return false;
        }
        return true;
    default:
        Error = "piece '" + Piece.Name + "' uses unsupported primitive type " + std::to_string(Raw.PrimitiveType);
        return false;
    }
}

// Fills Piece from the record at Offset, then its children depth first. Each limit is tested
// before the allocation it guards. On false, Error names the fault and Piece and the totals in
// Model stay as far as they got.
bool ReadPieceRecursive(S3OReadState& State, std::uint64_t Offset, std::uint32_t Depth, S3OPiece& Piece,
                        S3OModel& Model, std::string& Error)
{
    const BinaryView& View = State.View;
    if (Depth >= S3OMaxDepth) {
        Error = "S3O piece hierarchy exceeded recursion depth limit";
        return false;
    }
    // PieceCount holds the pieces finished before this one, so the 4096th is accepted with the
    // count at 4095 and the next one refused.
    if (Model.PieceCount > S3OMaxPieces - 1) {
        Error = "S3O piece count exceeded safety limit";
        return false;
    }
    if (!View.CanRead(Offset, S3OPieceRecordBytes)) {
        Error = "piece header outside file at " + FormatOffset(Offset);
        return false;
    }
    S3OPieceRaw Raw;
    if (!S3OReadPieceRaw(View, Offset, Raw)) {
        Error = "failed to read piece header at " + FormatOffset(Offset);
        return false;
    }

    // The name is settled before the geometry because the messages below quote it; a nameless
    // piece is called by its offset, for example <unnamed@0x1a4>.
    Piece.Name = View.ReadCString(Raw.NameOffset, S3OMaxNameBytes);
    if (Piece.Name.empty())
        Piece.Name = "<unnamed@" + FormatOffset(Offset) + ">";
    Piece.OffsetX = Raw.OffsetX;
    Piece.OffsetY = Raw.OffsetY;
    Piece.OffsetZ = Raw.OffsetZ;
    const std::string& Name = Piece.Name;

    if (Raw.VertexCount > S3OMaxPieceVertices) {
        Error = "piece '" + Name + "' has unreasonable vertex count " + std::to_string(Raw.VertexCount);
        return false;
    }
    if (Raw.VertexCount != 0) {
        // Widened before multiplying. The limit of 2000000 vertices gives 64000000 bytes at most.
        const std::uint64_t Bytes = std::uint64_t(Raw.VertexCount) * S3OVertexRecordBytes;
        if (!View.CanRead(Raw.VerticesOffset, Bytes)) {
            Error = "vertices for piece '" + Name + "' are outside file";
            return false;
        }
        // Counted before the resize, so pieces that share one vertex block each pay for it and the
        // limit is met before memory is taken.
        if (!S3OGeometryFits(State, Bytes, Name, Error))
            return false;
        // The whole run is inside the file (tested above), so each record is decoded without
        // a test of its own.
        Piece.Vertices.resize(Raw.VertexCount);
        S3OVertex* Out = Piece.Vertices.data();
        const std::uint8_t* Record = View.At(Raw.VerticesOffset);
        for (std::uint32_t I = 0; I < Raw.VertexCount; ++I, Record += S3OVertexRecordBytes) {
            Out[I].X = S3OLoadF32(Record), Out[I].Y = S3OLoadF32(Record + 4), Out[I].Z = S3OLoadF32(Record + 8);
            Out[I].NX = S3OLoadF32(Record + 12), Out[I].NY = S3OLoadF32(Record + 16);
            Out[I].NZ = S3OLoadF32(Record + 20);
            Out[I].U = S3OLoadF32(Record + 24), Out[I].V = S3OLoadF32(Record + 28);
        }
    }

    if (Raw.VertexTableSize > S3OMaxPieceIndices) {
        Error = "piece '" + Name + "' has unreasonable vertex table size " + std::to_string(Raw.VertexTableSize);
        return false;
    }
    if (Raw.VertexTableSize != 0) {
        const std::uint64_t Bytes = std::uint64_t(Raw.VertexTableSize) * 4;
        if (!View.CanRead(Raw.VertexTableOffset, Bytes)) {
            Error = "vertex table for piece '" + Name + "' is outside file";
            return false;
        }
        if (!S3OGeometryFits(State, Bytes, Name, Error))
            return false;
        // Runs after the vertices because it tests indices against the vertex count and appends to
        // this piece.
        if (!S3OConvertIndexTable(View.At(Raw.VertexTableOffset), Raw.VertexTableSize, Raw, Piece, Error))
            return false;
    }

    // Counted before the children, so the totals follow the pre-order walk.
    Model.PieceCount += 1;
    Model.VertexCount += static_cast<std::uint32_t>(Piece.Vertices.size());
    Model.TriangleCount += static_cast<std::uint32_t>(Piece.Indices.size() / 3);

    if (Raw.ChildCount != 0) {
        // The table's full extent is tested before the loop, so a huge ChildCount fails at once
        // instead of after many children.
        if (!View.CanRead(Raw.ChildTableOffset, std::uint64_t(Raw.ChildCount) * 4)) {
            Error = "child table for piece '" + Name + "' is outside file";
            return false;
        }
        for (std::uint32_t J = 0; J < Raw.ChildCount; ++J) {
            std::uint32_t ChildOffset = 0;
            if (!View.ReadU32(Raw.ChildTableOffset + std::uint64_t(J) * 4, ChildOffset)) {
                Error = "failed to read child offset " + std::to_string(J) + " for piece '" + Name + "'";
                return false;
            }
            // Offset 0 is the file header and cannot be a piece. The extent is tested again inside
            // the child's own call, but here the message can name the parent that holds the bad
            // offset.
            if (ChildOffset == 0 || !View.CanRead(ChildOffset, S3OPieceRecordBytes)) {
                Error = "invalid child piece offset " + FormatOffset(ChildOffset) + " for piece '" + Name + "'";
                return false;
            }
            // The child is completed as a local and then moved in, so growth of Children never
            // moves a piece that is still being read.
            S3OPiece Child;
            if (!ReadPieceRecursive(State, ChildOffset, Depth + 1, Child, Model, Error))
                return false;
            Piece.Children.push_back(std::move(Child));
        }
    }
    return true;
}

} // namespace

std::string FormatOffset(std::uint64_t Offset)
{
    static const char Digits[] = "0123456789abcdef";
    char Text[16];
    std::size_t Length = 0;
    // Digits come out lowest first and are reversed below: 420 gives 4, a, 1 and then "0x1a4".
    // Testing at the end makes 0 print as "0x0". Sixteen digits hold any 64-bit value.
    do {
        Text[Length++] = Digits[Offset & 0xf];
        Offset >>= 4;
    } while (Offset != 0);
    std::string Result = "0x";
    while (Length > 0)
        Result += Text[--Length];
    return Result;
}

std::string FileNameOnly(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The walk adds to the counts and appends to the pieces, so Model must come in fresh; both callers
// pass a newly constructed one.
bool ReadS3OModelBytes(const std::uint8_t* Data, std::size_t Size, S3OModel& Model, std::string& Error)
{
    const BinaryView View(Data, Size);
    if (View.Size() < S3OHeaderBytes) {
        Error = "file is too small for an S3O header";
        return false;
    }
    S3OHeaderRaw Header;
    // The magic is 11 letters and a zero byte, which fills the 12 bytes ahead of the version word.
    Header.Magic = View.ReadCString(0, 12);
    if (Header.Magic != "Spring unit") {
        Error = "invalid S3O magic: expected 'Spring unit'";
        return false;
    }
    if (!View.ReadU32(12, Header.Version) || !View.ReadF32(16, Header.Radius) ||
        !View.ReadF32(20, Header.Height) || !View.ReadF32(24, Header.MidX) || !View.ReadF32(28, Header.MidY) ||
        !View.ReadF32(32, Header.MidZ) || !View.ReadU32(36, Header.RootPieceOffset) ||
        !View.ReadU32(40, Header.CollisionDataOffset) || !View.ReadU32(44, Header.Texture1Offset) ||
        !View.ReadU32(48, Header.Texture2Offset)) {
        Error = "failed to read S3O header fields";
        return false;
    }
    if (Header.Version != 0) {
        Error = "unsupported S3O version " + std::to_string(Header.Version);
        return false;
    }
    if (Header.RootPieceOffset == 0 || !View.CanRead(Header.RootPieceOffset, S3OPieceRecordBytes)) {
        Error = "invalid root piece offset " + FormatOffset(Header.RootPieceOffset);
        return false;
    }
    Model.Radius = Header.Radius;
    Model.Height = Header.Height;
    Model.MidX = Header.MidX;
    Model.MidY = Header.MidY;
    Model.MidZ = Header.MidZ;
    Model.Texture1 = View.ReadCString(Header.Texture1Offset, S3OMaxNameBytes);
    Model.Texture2 = View.ReadCString(Header.Texture2Offset, S3OMaxNameBytes);

    S3OReadState State{View};
    // The limits above still allow large allocations, so running out of memory is reported as a
    // failed parse instead of leaving this function as an exception.
    try {
        return ReadPieceRecursive(State, Header.RootPieceOffset, 0, Model.RootPiece, Model, Error);
    } catch (const std::bad_alloc&) {
        Error = "S3O geometry exceeds available memory";
        return false;
    }
}

bool ReadS3OModelFile(const std::string& Path, S3OModel& Model, std::string& Error)
{
    Model = S3OModel();
    Model.FilePath = Path;
    std::vector<std::uint8_t> Bytes;
    if (!ReadMapFileBytes(Path, S3OMaxFileBytes, true, Bytes)) {
        Error = "failed to open S3O file: " + Path;
        return false;
    }
    return ReadS3OModelBytes(Bytes.data(), Bytes.size(), Model, Error);
}

} // namespace tarvik_spring

// Returns false with ErrorMessage and the status bar set. An empty path is refused before anything
// changes, whereas an unreadable or faulty file has already cost the current texture.
bool TechAUnitBrowserWindow::LoadModel(const std::string& Path)
{
    if (Path.empty()) {
        ErrorMessage = "no S3O path selected";
        SetStatusBarText(ErrorMessage);
        return false;
    }
    ErrorMessage.clear();
    ReleaseTexture();
    S3OModel Parsed;
    Parsed.FilePath = Path;
    Core::Info("TechAUnitBrowserWindow::LoadModel('%s')\n", Path.c_str());

    std::vector<std::uint8_t> Bytes;
    if (!tarvik_spring::ReadMapFileBytes(Path, tarvik_spring::S3OMaxFileBytes, true, Bytes)) {
        ErrorMessage = "failed to open S3O file: " + Path;
        Core::Info("(EE) %s\n", ErrorMessage.c_str());
        SetStatusBarText(ErrorMessage);
        return false;
    }
    // Parsed, not LoadedModel, takes the result, since a failed parse leaves its target partly
    // filled.
    if (!tarvik_spring::ReadS3OModelBytes(Bytes.data(), Bytes.size(), Parsed, ErrorMessage)) {
        // The previous model, mesh and animation binding stay; only the texture went.
        Core::Info("(EE) S3O parse failed for '%s': %s\n", Path.c_str(), ErrorMessage.c_str());
        SetStatusBarText("S3O parse failed: " + ErrorMessage);
        return false;
    }
    // Swapping with an empty vector frees the file's memory now, where clear() could keep it; up
    // to 256 MiB would otherwise stay held while the mesh and texture are built.
    std::vector<std::uint8_t>().swap(Bytes);

    LoadedModel = std::move(Parsed);
    // The instance points into the model just replaced.
    Animation.Bind(LoadedModel);
    AnimationLastUpdateSec = 0.0;
    SetLoadPathText(Path, false);
    BuildMeshFromModel();
    LoadDiffuseTexture();
    LogModelSummary();
    SetStatusBarText("Loaded " + tarvik_spring::FileNameOnly(Path) + ": pieces=" +
                     std::to_string(LoadedModel.PieceCount) + ", vertices=" + std::to_string(LoadedModel.VertexCount) +
                     ", triangles=" + std::to_string(LoadedModel.TriangleCount) +
                     (DiffuseTexturePixels.empty() ? ", untextured" : ", texture decoded"));
    RefreshAutoRotateButton();
    RefreshUiText();
    return true;
}

// Reads the mesh and texture fields as well as the model, so LoadModel calls it only after both
// have been rebuilt.
void TechAUnitBrowserWindow::LogModelSummary() const
{
    const S3OModel& M = LoadedModel;
    Core::Info("S3O loaded: file='%s'\n", M.FilePath.c_str());
    Core::Info("S3O textures: texture1='%s' texture2='%s'\n", M.Texture1.c_str(), M.Texture2.c_str());
    Core::Info("S3O bounds: radius=%.3f height=%.3f mid=(%.3f, %.3f, %.3f)\n", double(M.Radius), double(M.Height),
               double(M.MidX), double(M.MidY), double(M.MidZ));
    Core::Info("S3O geometry: pieces=%u vertices=%u triangles=%u root='%s'\n", unsigned(M.PieceCount),
               unsigned(M.VertexCount), unsigned(M.TriangleCount), M.RootPiece.Name.c_str());
    Core::Info("S3O render mesh: vertices=%zu indices=%zu triangles=%zu\n", MeshVertices.size(), MeshIndices.size(),
               MeshIndices.size() / 3);
    if (!DiffuseTexturePixels.empty())
        Core::Info("S3O diffuse texture decoded: '%s' %dx%d pixels=%zu id=%u%s\n", DiffuseTexturePath.c_str(),
                   DiffuseTextureWidth, DiffuseTextureHeight, DiffuseTexturePixels.size(), DiffuseTextureID,
                   bDiffuseTextureDirty ? " pending-upload" : "");
    else
        Core::Info("S3O diffuse texture not loaded; using neutral debug color\n");
}
