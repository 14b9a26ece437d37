// OBJ text to triangle primitives, without GL: the line parser, face tokens and index
// resolution, fan triangulation into per-material groups with corner de-duplication,
// smooth normals, object statistics, bounds and the user warnings.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_map>

#include "mesh/objimporter_internal.h"

namespace OBJImporterInternal {

namespace {

// Positions, texture coordinates and normals are reserved for this many entries up front.
constexpr std::size_t kReserveEntries = 200000;

// Zero-based element numbers of one face corner, -1 where a part is absent. A position used with
// two different normals therefore makes two keys and two vertices.
struct Key
{
    int V = -1, VT = -1, VN = -1;
    bool operator==(const Key&) const = default;
};

struct KeyHash
{
    // Different addends and multipliers keep equal numbers in V, VT and VN from cancelling under
    // the XOR. An absent part needs no special case: -1 becomes 0xFFFFFFFF, and adding 0x9E3779B9
    // wraps to 0x9E3779B8.
    std::size_t operator()(const Key& K) const
    {
        // Sums wrap to 32 bits; products are taken in 64.
        const auto Term = [](int Value, std::uint32_t Add, std::uint64_t Mul) {
            return std::uint64_t(std::uint32_t(std::uint32_t(Value) + Add)) * Mul;
        };
        return std::size_t(Term(K.V, 0x9E3779B9u, 0x4E67C6A7u) ^ Term(K.VT, 0x85EBCA6Bu, 0x9E3779B1u) ^
                           Term(K.VN, 0xC2B2AE35u, 0x85EBCA77u));
    }
};

// One material's triangles while they are collected. HasNormal and NormAccum run parallel to
// Prim.Vertices and Remap holds indices into it, so new vertices must go through AddVertex, which
// extends all four together.
struct BuildPrim
{
    OBJPrimitive Prim;
    std::unordered_map<Key, std::uint32_t, KeyHash> Remap;
    std::vector<std::uint8_t> HasNormal;
    std::vector<float> NormAccum; // three per vertex
};

struct Vec3
{
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};

// x / sqrt(max(|x|^2, 1e-20)): a zero vector stays zero instead of dividing by zero.
Vec3 SafeNormalize(Vec3 In)
{
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The floor makes the divisor at least 1e-10,
    // so tiny vectors come out shorter than one: (1e-12, 0, 0) becomes (0.01, 0, 0).
    const float Length = std::sqrt(std::max(In.X * In.X + In.Y * In.Y + In.Z * In.Z, 1e-20f));
    return {In.X / Length, In.Y / Length, In.Z / Length};
}

// Reads an optional sign and decimal digits, ignoring what follows. False without digits or
// beyond the 32-bit signed range.
bool ParseIndex(const std::string& Text, int& Out)
{
    std::size_t Pos = 0;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
        Negative = Text[Pos++] == '-';
    std::int64_t Value = 0;
    std::size_t Digits = 0;
    for (; Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9'; ++Pos, ++Digits) {
        Value = Value * 10 + (Text[Pos] - '0');
        // The bound is one above the largest positive value so that the digits of -2147483648
        // pass. Testing after each digit stops a long run of digits before the 64-bit value can
        // overflow.
        if (Value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (Digits == 0)
        return false;
    Value = Negative ? -Value : Value;
    if (Value > std::numeric_limits<std::int32_t>::max() || Value < std::numeric_limits<std::int32_t>::min())
        return false;
    Out = int(Value);
    return true;
}

// (v, vt, vn) of one corner, 0 where absent. The position part is always converted, so an
// empty one (slash first) is malformed.
bool ParseFaceToken(const std::string& Token, int& V, int& VT, int& VN)
{
    V = VT = VN = 0;
    const std::size_t First = Token.find('/');
    if (First == std::string::npos)
        return ParseIndex(Token, V);
    if (!ParseIndex(Token.substr(0, First), V))
        return false;
    // In "7/2/5" the slashes sit at 1 and 3, so the texture part is the one character at 2. In
    // "7//5" they sit at 1 and 2, the length is 0 and VT stays 0.
    const std::size_t Second = Token.find('/', First + 1);
    const std::string TexturePart =
        Token.substr(First + 1, Second == std::string::npos ? std::string::npos : Second - First - 1);
    if (!TexturePart.empty() && !ParseIndex(TexturePart, VT))
        return false;
    if (Second == std::string::npos)
        return true;
    const std::string NormalPart = Token.substr(Second + 1);
    return NormalPart.empty() || ParseIndex(NormalPart, VN);
}

// Positive indices count from 1, negative ones back from the last element read; 0 is none.
int ResolveOBJIndex(int Index, std::size_t Count)
{
    // No upper limit is checked here: index 12 gives 11 even if 8 elements exist. Face tests the
    // position, AddVertex the other two.
    if (Index > 0)
        return Index - 1;
    if (Index < 0) {
        // With 8 elements read, -1 gives 7, -8 gives 0 and -9 counts as none. The capped count and
        // the 64-bit sum keep the result within int.
        const std::int64_t Resolved = std::int64_t(std::min<std::size_t>(Count, INT32_MAX)) + Index;
        return Resolved < 0 ? -1 : int(Resolved);
    }
    return -1;
}

bool Contains(const std::string& Haystack, const std::string& Needle)
{
    return Haystack.find(Needle) != std::string::npos;
}

bool ObjectAllowed(const OBJFilters& Filters, const std::string& ObjectName)
{
    // Terms match anywhere in the name, and a name matching both lists is dropped because
    // exclusion is tested first. Empty terms are skipped, as find reports an empty string in any
    // text. An include list without entries restricts nothing.
    const std::string Lowered = ToLower(ObjectName);
    if (Filters.bExclude)
        for (const std::string& Term : Filters.Exclude)
            if (!Term.empty() && Contains(Lowered, ToLower(Term)))
                return false;
    if (Filters.bInclude && !Filters.Include.empty()) {
        for (const std::string& Term : Filters.Include)
            if (!Term.empty() && Contains(Lowered, ToLower(Term)))
                return true;
        return false;
    }
    return true;
}

bool IsColoured(const OBJMaterial& M)
{
    return std::fabs(M.Diffuse[0] - M.Diffuse[1]) > 0.03f || std::fabs(M.Diffuse[1] - M.Diffuse[2]) > 0.03f;
}

// State of one pass over the text. Line takes the lines in file order, since indices and names
// depend on what came before; Finish follows once. The constructor arguments are kept as
// references and must outlive the object.
class Parser
{
public:
    Parser(const std::string& ObjDir, const OBJFilters& Filters, const LibraryLoader& Libraries, OBJParseResult& Out)
        : ObjDir(ObjDir), Filters(Filters), Libraries(Libraries), Out(Out)
    {
        Positions.reserve(kReserveEntries);
        TexCoords.reserve(kReserveEntries);
        Normals.reserve(kReserveEntries);
        Groups[""];
    }

    // False for a malformed face token.
    bool Line(const std::string& Raw, std::size_t LineNumber, std::string* Error);
    void Finish();

private:
    bool Keyword(const std::string& Line, const char* Word) const
    {
        const std::size_t Length = std::char_traits<char>::length(Word);
        // The size test comes first so that Line[Length] exists. The space test tells "v 1 2 3"
        // from "vt 0 1", whatever order the keywords are tried in.
        return Line.size() > Length && Line.compare(0, Length, Word) == 0 && Line[Length] == ' ';
    }
    bool Face(const std::string& Rest, std::size_t LineNumber, std::string* Error);
    std::uint32_t AddVertex(BuildPrim& G, const Key& K);

    const std::string& ObjDir;
    const OBJFilters& Filters;
    const LibraryLoader& Libraries;
    OBJParseResult& Out;

    std::vector<Vec3> Positions;
    std::vector<std::array<float, 2>> TexCoords;
    std::vector<Vec3> Normals;
    std::map<std::string, BuildPrim> Groups;
    std::map<std::string, int> ObjectFaceCounts;
    std::string CurrentMat;
    std::string CurrentObj;
};

bool Parser::Line(const std::string& Raw, std::size_t LineNumber, std::string* Error)
{
    const std::string Line = Trim(Raw);
    if (Line.size() <= 1 || Line[0] == '#')
        return true;
    // A keyword counts only with one space after it: "v\t1 2 3" and "V 1 2 3" are ignored.
    if (Keyword(Line, "o")) {
        CurrentObj = Trim(Line.substr(2));
    } else if (Keyword(Line, "g")) {
        // A group name stands in just while no object name is set: after "g a", "g b" changes
        // nothing, while "o c" still takes over.
        if (CurrentObj.empty())
            CurrentObj = Trim(Line.substr(2));
    } else if (Keyword(Line, "v")) {
        float P[3] = {0.0f, 0.0f, 0.0f};
        ReadNumbers(Line.substr(2), P, 3);
        Positions.push_back({P[0], P[1], P[2]});
    } else if (Keyword(Line, "vt")) {
        float T[2] = {0.0f, 0.0f};
        ReadNumbers(Line.substr(3), T, 2);
        TexCoords.push_back({T[0], T[1]});
    } else if (Keyword(Line, "vn")) {
        float N[3] = {0.0f, 0.0f, 1.0f};
        ReadNumbers(Line.substr(3), N, 3);
        Normals.push_back(SafeNormalize({N[0], N[1], N[2]}));
    } else if (Keyword(Line, "mtllib")) {
        // The whole rest is one file name, spaces included.
        const std::string Name = Trim(Line.substr(7));
        if (Libraries)
            for (auto& [MaterialName, Material] : Libraries(JoinPath(ObjDir, Name)))
                Out.Materials.emplace(MaterialName, Material); // the first library to define a name wins
    } else if (Keyword(Line, "usemtl")) {
        CurrentMat = Trim(Line.substr(7));
        // Going back to an earlier name continues its group, so a material name yields at most one
        // primitive.
        Groups[CurrentMat];
    } else if (Keyword(Line, "f")) {
        return Face(Line.substr(2), LineNumber, Error);
    }
    return true;
}

// Turns one face into triangles of the current material's group. Corners are collected first, so a
// malformed token returns before a vertex of this face is added.
bool Parser::Face(const std::string& Rest, std::size_t LineNumber, std::string* Error)
{
    const std::string ObjectName = CurrentObj.empty() ? "(unnamed)" : CurrentObj;
    // Counted ahead of the filter and of parsing, so the statistics include dropped objects, and a
    // quad counts as one face.
    ObjectFaceCounts[ObjectName] += 1;
    if (!ObjectAllowed(Filters, ObjectName))
        return true; // dropped faces are never parsed

    std::vector<Key> Corners;
    std::size_t Pos = 0;
    while (true) {
        while (Pos < Rest.size() && IsSpace(Rest[Pos]))
            ++Pos;
        if (Pos >= Rest.size())
            break;
        std::size_t End = Pos;
        while (End < Rest.size() && !IsSpace(Rest[End]))
            ++End;
        const std::string Token = Rest.substr(Pos, End - Pos);
        Pos = End;

        int V = 0, VT = 0, VN = 0;
        if (!ParseFaceToken(Token, V, VT, VN)) {
            if (Error)
                *Error = "Malformed face token \"" + Token.substr(0, 64) + "\" on line " + std::to_string(LineNumber);
            return false;
        }
        // Sizes are those reached at this line of the file: after 8 positions, "f -3 -2 -1" means
        // 5, 6 and 7.
        const Key Corner{ResolveOBJIndex(V, Positions.size()), ResolveOBJIndex(VT, TexCoords.size()),
                         ResolveOBJIndex(VN, Normals.size())};
        // A corner without a usable position is left out and the face goes on with the rest, so a
        // quad can end as one triangle. A bad texture or normal index keeps the corner; AddVertex
        // treats that part as absent.
        if (Corner.V >= 0 && std::size_t(Corner.V) < Positions.size())
            Corners.push_back(Corner);
    }
    if (Corners.size() < 3)
        return true;

    BuildPrim& G = Groups[CurrentMat];
    // A fan around the first corner: 0 1 2 3 gives (0, 1, 2) and (0, 2, 3), and n corners give n -
    // 2 triangles. Corners used again come back from Remap with the same index.
    for (std::size_t I = 2; I < Corners.size(); ++I) {
        const std::uint32_t IA = AddVertex(G, Corners[0]);
        const std::uint32_t IB = AddVertex(G, Corners[I - 1]);
        const std::uint32_t IC = AddVertex(G, Corners[I]);
        G.Prim.Indices.insert(G.Prim.Indices.end(), {IA, IB, IC});

        // Taken after the third AddVertex, since adding a vertex can reallocate the array and
        // leave earlier references dangling.
        const OBJVertex& A = G.Prim.Vertices[IA];
        const OBJVertex& B = G.Prim.Vertices[IB];
        const OBJVertex& C = G.Prim.Vertices[IC];
        const Vec3 E1{B.PX - A.PX, B.PY - A.PY, B.PZ - A.PZ};
        const Vec3 E2{C.PX - A.PX, C.PY - A.PY, C.PZ - A.PZ};
        // Cross product of two edges: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), so the normal
        // points to the side from which the corners run counter-clockwise. A triangle without area
        // adds zero.
        const Vec3 N = SafeNormalize(
            {E1.Y * E2.Z - E1.Z * E2.Y, E1.Z * E2.X - E1.X * E2.Z, E1.X * E2.Y - E1.Y * E2.X});
        // Every triangle counts equally, whatever its area.
        for (const std::uint32_t Index : {IA, IB, IC}) {
            if (G.HasNormal[Index])
                continue;
            // Vertex 2 owns slots 6 to 8. Triangles share a sum where they share a Key within the
            // group, so a different texture index at the same position starts a separate sum.
            G.NormAccum[3 * Index] += N.X;
            G.NormAccum[3 * Index + 1] += N.Y;
            G.NormAccum[3 * Index + 2] += N.Z;
        }
    }
    return true;
}

std::uint32_t Parser::AddVertex(BuildPrim& G, const Key& K)
{
    const auto Found = G.Remap.find(K);
    if (Found != G.Remap.end())
        return Found->second;
    OBJVertex Vertex;
    if (K.V >= 0 && std::size_t(K.V) < Positions.size()) {
        Vertex.PX = Positions[K.V].X;
        Vertex.PY = Positions[K.V].Y;
        Vertex.PZ = Positions[K.V].Z;
    }
    if (K.VT >= 0 && std::size_t(K.VT) < TexCoords.size()) {
        Vertex.U = TexCoords[K.VT][0];
        Vertex.V = 1.0f - TexCoords[K.VT][1]; // images are stored top row first
    }
    bool FromFile = false;
    // An index beyond the normals read so far counts as no normal, and Finish then writes a smooth
    // one over the placeholder set below.
    if (K.VN >= 0 && std::size_t(K.VN) < Normals.size()) {
        Vertex.NX = Normals[K.VN].X;
        Vertex.NY = Normals[K.VN].Y;
        Vertex.NZ = Normals[K.VN].Z;
        FromFile = true;
    } else {
        Vertex.NZ = 1.0f;
    }
    // The size before the push is the new vertex's index; the pushes below must stay together to
    // keep the arrays in step.
    const auto Index = std::uint32_t(G.Prim.Vertices.size());
    G.Prim.Vertices.push_back(Vertex);
    G.HasNormal.push_back(FromFile ? 1 : 0);
    G.NormAccum.insert(G.NormAccum.end(), {0.0f, 0.0f, 0.0f});
    G.Remap.emplace(K, Index);
    return Index;
}

// Turns the groups into the result. It runs after the last line because smooth normals need all
// triangles, and once because it moves the vertex data out.
void Parser::Finish()
{
    constexpr float kMax = std::numeric_limits<float>::max();
    // Inverted limits, so the first vertex replaces both. Without a single triangle they stay like
    // this.
    std::fill(Out.BoundsMin, Out.BoundsMin + 3, kMax);
    std::fill(Out.BoundsMax, Out.BoundsMax + 3, -kMax);

    for (auto& [Name, G] : Groups) {
        if (G.Prim.Indices.empty() || G.Prim.Vertices.empty())
            continue;
        for (std::size_t I = 0; I < G.Prim.Vertices.size(); ++I) {
            OBJVertex& Vertex = G.Prim.Vertices[I];
            if (!G.HasNormal[I]) {
                const Vec3 N = SafeNormalize({G.NormAccum[3 * I], G.NormAccum[3 * I + 1], G.NormAccum[3 * I + 2]});
                Vertex.NX = N.X;
                Vertex.NY = N.Y;
                Vertex.NZ = N.Z;
            }
            // Bounds cover the vertices in use, not positions that no kept face refers to.
            const float P[3] = {Vertex.PX, Vertex.PY, Vertex.PZ};
            for (int Axis = 0; Axis < 3; ++Axis) {
                Out.BoundsMin[Axis] = std::min(Out.BoundsMin[Axis], P[Axis]);
                Out.BoundsMax[Axis] = std::max(Out.BoundsMax[Axis], P[Axis]);
            }
        }
        // Looked up at the end, so an mtllib below the faces still counts. A name without a
        // material keeps the primitive's default.
        const auto Material = Out.Materials.find(Name);
        if (Material != Out.Materials.end())
            G.Prim.Material = Material->second;
        // Both lists grow together: PrimitiveGroup[i] is the material name of Primitives[i].
        Out.Primitives.push_back(std::move(G.Prim));
        Out.PrimitiveGroup.push_back(Name);
    }

    for (const auto& [Name, Count] : ObjectFaceCounts)
        Out.ObjectStats.push_back({Name, Count});
    std::stable_sort(Out.ObjectStats.begin(), Out.ObjectStats.end(),
                     [](const OBJObjectStat& A, const OBJObjectStat& B) {
                         return A.FaceCount != B.FaceCount ? A.FaceCount > B.FaceCount : A.Name < B.Name;
                     });

    if (TexCoords.empty())
        Out.Warnings.push_back("OBJ has no UV coordinates (vt): textures cannot map correctly.");
    // none_of is true for an empty range, so without this split the two checks below would also
    // warn when there are no materials.
    if (Out.Materials.empty()) {
        Out.Warnings.push_back("No MTL materials were loaded: rendering will use fallback colors.");
    } else {
        const auto HasMap = [](const auto& Entry) { return !Entry.second.DiffuseMapPath.empty(); };
        const auto Coloured = [](const auto& Entry) { return IsColoured(Entry.second); };
        if (std::none_of(Out.Materials.begin(), Out.Materials.end(), HasMap))
            Out.Warnings.push_back("MTL has no map_Kd textures; Blender node materials likely not baked/exported.");
        if (std::none_of(Out.Materials.begin(), Out.Materials.end(), Coloured))
            Out.Warnings.push_back(
                "MTL diffuse colors are mostly grayscale; scene may look flat unless textures are baked.");
    }
    if (Filters.bInclude && Filters.Include.empty())
        Out.Warnings.push_back("Object include filter enabled but empty: this may hide all geometry.");
}

} // namespace

bool ParseOBJ(std::istream& In, const std::string& ObjDir, const OBJFilters& Filters, const LibraryLoader& Libraries,
              OBJParseResult& Out, std::string* Error)
{
    Out = OBJParseResult();
    Parser State(ObjDir, Filters, Libraries, Out);
    std::size_t LineNumber = 0;
    // A read that fails part way ends the file like its end does.
    for (std::string Raw; std::getline(In, Raw);)
        if (!State.Line(Raw, ++LineNumber, Error)) {
            // Materials may already have been added when a face fails; the reset leaves an empty
            // result beside the message in Error.
            Out = OBJParseResult();
            return false;
        }
    State.Finish();
    return true;
}

} // namespace OBJImporterInternal
