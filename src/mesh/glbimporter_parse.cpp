// GLB parsing helpers: matrices, little-endian reads, checked JSON reads and accessor
// decoding. Accessors are resolved against the binary chunk alone; every byte range is
// checked in 64 bits before anything is read or any output is sized.
//
// Sections, in order: [Matrices], [Bytes], [Checked JSON reads], [Accessors]
#include "mesh/glbimporter_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace GLBImporterInternal {

// Stored values are little-endian and are read with plain memcpy.
static_assert(std::endian::native == std::endian::little, "GLB decoding assumes a little-endian host");

namespace {

// The glTF component codes are the GL type enumerants. DecodeElements and ComponentByteSize have
// to list the same set of codes: a type that has a size but no decoder would pass the checks and
// fail only while decoding.
constexpr int kUnsignedByte = 5121;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kFloat = 5126;

// Base + Stride*(Count-1) + ElemSize <= Size without wrap-around; Count >= 1.
bool RangeInside(std::uint64_t Base, std::uint64_t Stride, std::uint64_t Count, std::uint64_t ElemSize,
                 std::uint64_t Size)
{
    // Only the last element's own bytes count after its start, so trailing stride padding isn't
    // required. Base 16, Stride 16, Count 3 and ElemSize 12 give 32 + 16 + 12 = 60, not 64. A
    // Count of 0 would wrap Count - 1, so callers refuse or return on it first.
    std::uint64_t End = 0;
    if (__builtin_mul_overflow(Stride, Count - 1, &End) || __builtin_add_overflow(End, Base, &End) ||
        __builtin_add_overflow(End, ElemSize, &End))
        return false;
    return End <= Size;
}

// Copies the bytes instead of dereferencing a cast pointer, because At may have any alignment:
// byte offsets and strides from the JSON are checked for range, not for being multiples of
// sizeof(T).
template <typename T>
T Load(const std::uint8_t* At)
{
    T Value;
    std::memcpy(&Value, At, sizeof Value);
    return Value;
}

// Normalised integers are computed in double, then stored as float; signed ones clamp at -1.
template <typename T>
float Decode(const std::uint8_t* At, bool bNormalized)
{
    const T Value = Load<T>(At);
    // Floats and 32-bit integers ignore bNormalized. A 32-bit integer above 2^24 may be rounded,
    // since a float has 24 bits of precision.
    if constexpr (std::is_floating_point_v<T> || sizeof(T) == 4) {
        return static_cast<float>(Value);
    } else {
        if (!bNormalized)
            return static_cast<float>(Value);
        // The largest value maps to exactly 1: an unsigned byte of 255 gives 1.0 and 128 gives
        // about 0.502.
        const double Max = static_cast<double>(std::numeric_limits<T>::max());
        // Two's complement has one more negative value than positive ones: a signed byte of -128
        // gives -128 / 127, about -1.008, which the clamp brings back to -1.
        if constexpr (std::is_signed_v<T>)
            return static_cast<float>(std::max(Value / Max, -1.0));
        return static_cast<float>(Value / Max);
    }
}

// Count elements of Comps components from Base, Stride apart, into Out (element-major).
template <typename T>
void DecodeRun(const std::uint8_t* Base, std::uint64_t Stride, std::uint64_t Count, int Comps,
               bool bNormalized, float* Out)
{
    if constexpr (std::is_same_v<T, float>) {
        // Tightly packed floats need no conversion, so the run is copied whole. With any other
        // stride the loop below steps over the bytes between elements.
        if (Stride == sizeof(float) * Comps) {
            std::memcpy(Out, Base, Count * Stride);
            return;
        }
    }
    for (std::uint64_t I = 0; I < Count; ++I) {
        const std::uint8_t* Element = Base + I * Stride;
        for (int C = 0; C < Comps; ++C)
            *Out++ = Decode<T>(Element + C * sizeof(T), bNormalized);
    }
}

// Turns the runtime component type into a template argument. False means an unknown type, with
// nothing written to Out. Base and Stride must already have passed RangeInside, as no bounds are
// checked from here on.
bool DecodeElements(int ComponentType, const std::uint8_t* Base, std::uint64_t Stride, std::uint64_t Count,
                    int Comps, bool bNormalized, float* Out)
{
    switch (ComponentType) {
    case 5120: DecodeRun<std::int8_t>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    case kUnsignedByte: DecodeRun<std::uint8_t>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    case 5122: DecodeRun<std::int16_t>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    case kUnsignedShort: DecodeRun<std::uint16_t>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    case kUnsignedInt: DecodeRun<std::uint32_t>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    case 5126: DecodeRun<float>(Base, Stride, Count, Comps, bNormalized, Out); return true;
    default: return false;
    }
}

// Every type other than the two named ones is read as four bytes, so the caller must have passed
// IsIndexType first; otherwise this could read beyond the range that was checked.
std::uint32_t ReadIndexValue(const std::uint8_t* At, int ComponentType)
{
    switch (ComponentType) {
    case kUnsignedByte: return *At;
    case kUnsignedShort: return Load<std::uint16_t>(At);
    default: return Load<std::uint32_t>(At);
    }
}

// Unsigned values of type T, Stride bytes apart, as 32-bit values: a random-access iterator,
// so that a vector assigned from two of them is sized once and written once.
template <typename T>
struct WideningReader
{
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::uint32_t;

    // Borrowed, not owned: copies of a reader share this pointer, and the bytes must outlive them
    // all.
    const std::uint8_t* Base = nullptr;
    std::uint64_t Stride = 0;
    // Counted in elements, not bytes, so comparing and subtracting readers doesn't involve Stride.
    // Both operands must come from the same run, because Base isn't compared.
    std::size_t Position = 0;

    // With T as a 16-bit type, Stride 4 and Position 3, this reads the two bytes at offset 12. The
    // end reader must not be dereferenced.
    std::uint32_t operator*() const { return Load<T>(Base + Position * Stride); }
    std::uint32_t operator[](difference_type N) const { return *(*this + N); }
    WideningReader& operator++() { return ++Position, *this; }
    WideningReader operator++(int) { WideningReader Old = *this; ++Position; return Old; }
    WideningReader& operator--() { return --Position, *this; }
    WideningReader operator--(int) { WideningReader Old = *this; --Position; return Old; }
    // A negative N works through unsigned wrap-around: Position 5 plus -2 converted to std::size_t
    // comes out as 3.
    WideningReader& operator+=(difference_type N) { return Position += N, *this; }
    WideningReader& operator-=(difference_type N) { return Position -= N, *this; }
    friend WideningReader operator+(WideningReader I, difference_type N) { return I += N; }
    friend WideningReader operator+(difference_type N, WideningReader I) { return I += N; }
    friend WideningReader operator-(WideningReader I, difference_type N) { return I -= N; }
    friend difference_type operator-(const WideningReader& A, const WideningReader& B)
    {
        // Each side is converted before subtracting, so a reader behind the other gives a negative
        // distance: positions 2 and 5 give -3.
        return static_cast<difference_type>(A.Position) - static_cast<difference_type>(B.Position);
    }
    friend bool operator==(const WideningReader& A, const WideningReader& B) { return A.Position == B.Position; }
    friend auto operator<=>(const WideningReader& A, const WideningReader& B) { return A.Position <=> B.Position; }
};

// Each value is written once: the vector is sized from the readers' distance, not zeroed first.
template <typename T>
void AssignWidened(std::vector<std::uint32_t>& Out, const std::uint8_t* At, std::uint64_t Stride, std::size_t Count)
{
    // Both readers share At and Stride and differ only in Position, which makes their distance
    // Count. Earlier contents of Out are replaced.
    Out.assign(WideningReader<T>{At, Stride, 0}, WideningReader<T>{At, Stride, Count});
}

// Takes the full 64-bit JSON value so that it is tested before callers narrow it to int. Narrowed
// first, 4294972417 (2^32 + 5121) would pass as an unsigned byte.
bool IsIndexType(std::int64_t ComponentType)
{
    return ComponentType == kUnsignedByte || ComponentType == kUnsignedShort || ComponentType == kUnsignedInt;
}

// A buffer view's byteOffset plus an accessor part's byteOffset, both non-negative.
struct ViewPlace
{
    // Counted from the start of the binary chunk.
    std::uint64_t Base = 0;
    std::int64_t Stride = 0; // 0 when the view has none
};

// Reads the view's offset and stride and adds Offset (an accessor's byteOffset).
bool PlaceInView(const Json& View, const std::string& ViewPath, std::int64_t Offset, ViewPlace& Out,
                 std::string& Err)
{
    if (!View.is_object()) {
        Err = WrongType(ViewPath);
        return false;
    }
    // A missing member reads as 0. One that is present but not an integer is an error naming its
    // path, such as "bufferViews[2].byteStride".
    std::int64_t ViewOffset = 0;
    std::int64_t Stride = 0;
    if (!ReadIntMember(View, "byteOffset", 0, ViewOffset)) {
        Err = WrongType(ViewPath + ".byteOffset");
        return false;
    }
    if (!ReadIntMember(View, "byteStride", 0, Stride)) {
        Err = WrongType(ViewPath + ".byteStride");
        return false;
    }
    // Signs are tested before the casts below, where -1 would turn into 2^64 - 1. Out is written
    // only after every check has passed.
    if (ViewOffset < 0 || Offset < 0 || Stride < 0) {
        Err = "Negative byteOffset or byteStride in " + ViewPath;
        return false;
    }
    // Both are below 2^63, so the sum cannot wrap in 64 bits.
    Out.Base = static_cast<std::uint64_t>(ViewOffset) + static_cast<std::uint64_t>(Offset);
    // A stride of 0 is passed on as it is, because the element size isn't known here. Accessor
    // code replaces it with the tight size, while ApplySparse doesn't use the stride at all.
    Out.Stride = Stride;
    return true;
}

// The bufferView an accessor's "bufferView" member names: its index and JSON, or false with
// the error for a wrong type, a missing list or an index out of range.
bool ResolveBufferView(const Json& Gltf, const Json& ViewRef, const std::string& Path, std::int64_t& ViewIndex,
                       const Json*& View, std::string& Err)
{
    if (!ReadInt(ViewRef, ViewIndex)) {
        Err = WrongType(Path + ".bufferView");
        return false;
    }
    const Json* Views = FindMember(Gltf, "bufferViews");
    if (!Views || !Views->is_array()) {
        Err = "Missing bufferViews";
        return false;
    }
    // The sign test has to come first: the cast would make a negative index huge, and the unsigned
    // comparison is meaningful only for values from 0 up.
    if (ViewIndex < 0 || static_cast<std::uint64_t>(ViewIndex) >= Views->size()) {
        Err = "BufferView index out of range";
        return false;
    }
    // Points into Gltf, so it is valid only while that document stays alive and unmodified.
    View = &(*Views)[ViewIndex];
    return true;
}

} // namespace

// ----
// [Matrices]
// ----

Mat4 MatIdentity()
{
    // Only the diagonal is written here and in MatScale, so both depend on a default-constructed
    // Mat4 having zeros everywhere else.
    Mat4 R;
    R.M[0] = R.M[5] = R.M[10] = R.M[15] = 1.0;
    return R;
}

// Matrices are column-major: the element at row Row of column C is M[4 * C + Row]. The product
// applies B to a point first, then A. The result is built in a separate R, so A and B may be the
// same matrix.
Mat4 MatMultiply(const Mat4& A, const Mat4& B)
{
    Mat4 R;
    for (int C = 0; C < 4; ++C)
        for (int Row = 0; Row < 4; ++Row) {
            double Sum = 0.0;
            for (int K = 0; K < 4; ++K)
                Sum += A.M[4 * K + Row] * B.M[4 * C + K];
            R.M[4 * C + Row] = Sum;
        }
    return R;
}

// Elements 12 to 14 are the top three rows of the fourth column, where a column-major matrix keeps
// its translation.
Mat4 MatTranslation(double X, double Y, double Z)
{
    Mat4 R = MatIdentity();
    R.M[12] = X;
    R.M[13] = Y;
    R.M[14] = Z;
    return R;
}

Mat4 MatScale(double X, double Y, double Z)
{
    Mat4 R;
    R.M[0] = X;
    R.M[5] = Y;
    R.M[10] = Z;
    R.M[15] = 1.0;
    return R;
}

// Expects a unit quaternion, since nothing is normalised here. The rows of the initialiser are the
// matrix columns. A quarter turn about Z has X = Y = 0 and Z * Z = W * W = Z * W = 0.5, so the
// first column becomes {0, 1, 0, 0}: the X axis turns into Y.
Mat4 MatRotationQuaternion(double X, double Y, double Z, double W)
{
    Mat4 R;
    R.M = {1 - 2 * (Y * Y + Z * Z), 2 * (X * Y + Z * W),     2 * (X * Z - Y * W),     0,
           2 * (X * Y - Z * W),     1 - 2 * (X * X + Z * Z), 2 * (Y * Z + X * W),     0,
           2 * (X * Z + Y * W),     2 * (Y * Z - X * W),     1 - 2 * (X * X + Y * Y), 0,
           0,                       0,                       0,                       1};
    return R;
}

// Uses the node's matrix if it has 16 elements, otherwise builds one from translation, rotation
// and scale. It fails only on an element that isn't a number, and then Out may already be partly
// overwritten by the matrix path.
bool NodeLocalMatrix(const Json& Node, Mat4& Out, std::string& Err)
{
    // Reads the first Count elements of an array member as numbers into Values.
    const auto ReadNumbers = [&](const char* Key, std::size_t Count, double* Values) {
        const Json* Array = FindMember(Node, Key);
        // An absent, non-array or too short member is not an error: Values keeps what the caller
        // put there, so a scale of two elements leaves the default of 1, 1, 1. Extra elements are
        // ignored.
        if (!Array || !Array->is_array() || Array->size() < Count)
            return true;
        for (std::size_t I = 0; I < Count; ++I) {
            if (!(*Array)[I].is_number()) {
                // Err receives only the member's name, not a full message as elsewhere in these
                // helpers.
                Err = Key;
                return false;
            }
            Values[I] = (*Array)[I].get<double>();
        }
        return true;
    };

    const Json* Matrix = FindMember(Node, "matrix");
    if (Matrix && Matrix->is_array() && Matrix->size() == 16)
        return ReadNumbers("matrix", 16, Out.M.data());

    // The defaults are no translation, the identity quaternion in X, Y, Z, W order and unit scale.
    // A node without any of the three members therefore gets the identity matrix.
    double T[3] = {0, 0, 0};
    double R[4] = {0, 0, 0, 1};
    double S[3] = {1, 1, 1};
    if (!ReadNumbers("translation", 3, T) || !ReadNumbers("rotation", 4, R) || !ReadNumbers("scale", 3, S))
        return false;
    // Scale applies first, then rotation, then translation. With scale 2, no rotation and
    // translation 10, an X of 3 becomes 3 * 2 + 10 = 16; the opposite order would give 26.
    Out = MatMultiply(MatTranslation(T[0], T[1], T[2]),
                      MatMultiply(MatRotationQuaternion(R[0], R[1], R[2], R[3]), MatScale(S[0], S[1], S[2])));
    return true;
}

// ----
// [Bytes]
// ----

bool ReadU32LE(std::span<const std::uint8_t> B, std::uint64_t Offset, std::uint32_t& Out)
{
    // Subtracting from the size avoids Offset + 4, which could wrap, and the first test keeps the
    // subtraction from wrapping. With 10 bytes, offset 6 is the last that works; offset 7 leaves
    // only 3.
    if (Offset > B.size() || B.size() - Offset < 4)
        return false;
    Out = Load<std::uint32_t>(B.data() + Offset);
    return true;
}

// ----
// [Checked JSON reads]
// ----

const Json* FindMember(const Json& Object, const char* Key)
{
    // A missing key and a parent that isn't an object both give nullptr. A key present with JSON
    // null gives a real pointer, so the readers below report a wrong type for it instead of using
    // their default.
    if (!Object.is_object())
        return nullptr;
    const auto It = Object.find(Key);
    return It == Object.end() ? nullptr : &*It;
}

bool ReadInt(const Json& Value, std::int64_t& Out)
{
    // Unsigned values are handled first because they also count as integers, and one above 2^63 -
    // 1 would turn negative as int64. Saturating keeps it large, so the later index and count
    // limits still refuse it. Numbers stored as floating point, even 3.0, are rejected.
    if (Value.is_number_unsigned()) {
        const std::uint64_t Unsigned = Value.get<std::uint64_t>();
        Out = Unsigned > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                  ? std::numeric_limits<std::int64_t>::max()
                  : static_cast<std::int64_t>(Unsigned);
        return true;
    }
    if (Value.is_number_integer()) {
        Out = Value.get<std::int64_t>();
        return true;
    }
    return false;
}

// An absent member is success with Default; false means the member exists but isn't an integer,
// and Out is then left unchanged. The other member readers keep the same contract.
bool ReadIntMember(const Json& Object, const char* Key, std::int64_t Default, std::int64_t& Out)
{
    const Json* Value = FindMember(Object, Key);
    if (!Value) {
        Out = Default;
        return true;
    }
    return ReadInt(*Value, Out);
}

bool ReadNumberMember(const Json& Object, const char* Key, double Default, double& Out)
{
    const Json* Value = FindMember(Object, Key);
    if (!Value) {
        Out = Default;
        return true;
    }
    // Unlike ReadInt, this accepts integers as well as fractions, so 1 and 1.0 both work.
    if (!Value->is_number())
        return false;
    Out = Value->get<double>();
    return true;
}

bool ReadBoolMember(const Json& Object, const char* Key, bool Default, bool& Out)
{
    const Json* Value = FindMember(Object, Key);
    if (!Value) {
        Out = Default;
        return true;
    }
    if (!Value->is_boolean())
        return false;
    Out = Value->get<bool>();
    return true;
}

// There is no default parameter: an absent member clears Out and succeeds, so callers that need
// the string must test its contents afterwards, as the accessor code does through
// ComponentCountFromType.
bool ReadStringMember(const Json& Object, const char* Key, std::string& Out)
{
    const Json* Value = FindMember(Object, Key);
    if (!Value) {
        Out.clear();
        return true;
    }
    if (!Value->is_string())
        return false;
    Out = Value->get<std::string>();
    return true;
}

// A plain cast could fold a large value onto a valid one. Clamped, it lands on the int limits,
// which ComponentByteSize answers with 0.
int ClampToInt(std::int64_t Value)
{
    return static_cast<int>(std::clamp<std::int64_t>(Value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::string WrongType(const std::string& Path)
{
    return "Wrong JSON type for " + Path;
}

// ----
// [Accessors]
// ----

int ComponentCountFromType(const std::string& Type)
{
    // The comparison is exact, including case. An unknown type yields 0, which callers treat as
    // unsupported; that also covers an accessor with no type.
    static const std::pair<const char*, int> Table[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                        {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& [Name, Count] : Table)
        if (Type == Name)
            return Count;
    return 0;
}

int ComponentByteSize(int ComponentType)
{
    switch (ComponentType) {
    case 5120:
    case kUnsignedByte: return 1;
    case 5122:
    case kUnsignedShort: return 2;
    case kUnsignedInt:
    case 5126: return 4;
    default: return 0; // 5124 (signed int) has no place in glTF vertex data
    }
}

namespace {

// An accessor checked against the binary chunk, up to its sparse part: what decoding or
// viewing it needs.
struct LocatedAccessor
{
    std::string Path; // "accessors[N]", for messages
    int ComponentType = 0;
    int Comps = 0;
    // From 1 to the int maximum once LocateFloatAccessor has succeeded, which is what makes the
    // later casts to int lossless.
    std::int64_t Count = 0;
    bool bNormalized = false;
    bool bDense = false; // has a bufferView, placed and range-checked in Dense
    ViewPlace Dense;     // Stride is never 0
    // Points into the JSON document, which must outlive this struct. Null when the accessor has no
    // sparse object.
    const Json* Sparse = nullptr;
};

// Every check of the accessor that comes before its values are read, in the order the
// messages are given.
bool LocateFloatAccessor(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin,
                         LocatedAccessor& Out, std::string& Err)
{
    const Json* Accessors = FindMember(Gltf, "accessors");
    if (!Accessors || !Accessors->is_array()) {
        Err = "Missing accessors";
        return false;
    }
    if (AccessorIndex < 0 || static_cast<std::size_t>(AccessorIndex) >= Accessors->size()) {
        Err = "Accessor index out of range";
        return false;
    }
    const Json& A = (*Accessors)[AccessorIndex];
    Out.Path = "accessors[" + std::to_string(AccessorIndex) + "]";
    if (!A.is_object()) {
        Err = WrongType(Out.Path);
        return false;
    }

    std::int64_t ComponentType = 0, Offset = 0;
    std::string Type;
    // The && style of contract matters here: each reader succeeds on an absent member, so this
    // fails only for a wrong type. Absent required members become 0 or empty and are refused by
    // the format check below.
    if (!ReadIntMember(A, "componentType", 0, ComponentType) || !ReadStringMember(A, "type", Type) ||
        !ReadIntMember(A, "count", 0, Out.Count) || !ReadBoolMember(A, "normalized", false, Out.bNormalized) ||
        !ReadIntMember(A, "byteOffset", 0, Offset)) {
        Err = WrongType(Out.Path);
        return false;
    }
    Out.ComponentType = ClampToInt(ComponentType);
    const int CompSize = ComponentByteSize(Out.ComponentType);
    Out.Comps = ComponentCountFromType(Type);
    // OutCount is an int, so larger counts are refused like any other unusable format.
    if (CompSize < 1 || Out.Comps < 1 || Out.Count < 1 || Out.Count > std::numeric_limits<int>::max()) {
        Err = "Unsupported accessor format";
        return false;
    }
    // Widened before multiplying, so the size arithmetic is done in 64 bits. A VEC3 of floats
    // gives 4 * 3 = 12 bytes.
    const std::uint64_t ElementSize = static_cast<std::uint64_t>(CompSize) * Out.Comps;
    const std::uint64_t Elements = static_cast<std::uint64_t>(Out.Count);

    const Json* ViewRef = FindMember(A, "bufferView");
    Out.Sparse = FindMember(A, "sparse");
    // A sparse member that isn't an object is treated as absent, so such an accessor passes only
    // if it has a bufferView.
    if (Out.Sparse && !Out.Sparse->is_object())
        Out.Sparse = nullptr;
    if (!ViewRef && !Out.Sparse) {
        Err = "Accessor has no bufferView or sparse data";
        return false;
    }

    Out.bDense = ViewRef != nullptr;
    if (Out.bDense) {
        std::int64_t ViewIndex = 0;
        const Json* View = nullptr;
        if (!ResolveBufferView(Gltf, *ViewRef, Out.Path, ViewIndex, View, Err))
            return false;
        if (!PlaceInView(*View, "bufferViews[" + std::to_string(ViewIndex) + "]", Offset, Out.Dense, Err))
            return false;
        // No stride means tightly packed elements. Filling it in here lets DecodeRun recognise
        // packed floats and keeps a zero stride from reading the first element repeatedly.
        if (Out.Dense.Stride == 0)
            Out.Dense.Stride = static_cast<std::int64_t>(ElementSize);
        // This must pass before DecodeLocated sizes its output or ViewAccessorAsFloats hands out a
        // pointer into Bin.
        if (!RangeInside(Out.Dense.Base, static_cast<std::uint64_t>(Out.Dense.Stride), Elements, ElementSize,
                         Bin.size())) {
            Err = "Accessor range exceeds BIN chunk";
            return false;
        }
        return true;
    }
    std::uint64_t Bytes = 0;
    // Without a bufferView no stored range limits Count, so a tiny chunk could ask for a huge
    // zero-filled output. The output size is therefore tied to the chunk size. Dividing Bytes,
    // rather than multiplying Bin.size(), keeps this comparison from overflowing.
    if (__builtin_mul_overflow(Elements, static_cast<std::uint64_t>(Out.Comps) * sizeof(float), &Bytes) ||
        Bytes / kSparseOnlyExpansion > Bin.size()) {
        Err = "Sparse accessor without bufferView is too large";
        return false;
    }
    return true;
}

// Overwrites the elements a sparse part names; nothing when A has none or its count is 0.
bool ApplySparse(const Json& Gltf, const LocatedAccessor& A, std::span<const std::uint8_t> Bin, float* Out,
                 std::string& Err)
{
    if (!A.Sparse)
        return true;
    const Json& Sparse = *A.Sparse;
    std::int64_t SparseCount = 0;
    if (!ReadIntMember(Sparse, "count", 0, SparseCount)) {
        Err = WrongType(A.Path + ".sparse.count");
        return false;
    }
    if (SparseCount < 0 || SparseCount > A.Count) {
        Err = "Invalid sparse count";
        return false;
    }
    // Returns before looking at indices and values, so an empty sparse part may leave them out. It
    // also keeps a Count of 0 away from RangeInside.
    if (SparseCount == 0)
        return true;
    const Json* Indices = FindMember(Sparse, "indices");
    const Json* Values = FindMember(Sparse, "values");
    if (!Indices || !Values || !Indices->is_object() || !Values->is_object()) {
        Err = "Invalid sparse accessor";
        return false;
    }
    // A view index of -1 stands for a missing bufferView, and the test below turns it into an
    // error. That test also makes the later unsigned casts of both indices valid.
    std::int64_t IndexView = -1, ValueView = -1, IndexOffset = 0, ValueOffset = 0, IndexType = 0;
    if (!ReadIntMember(*Indices, "bufferView", -1, IndexView) || !ReadIntMember(*Indices, "byteOffset", 0, IndexOffset) ||
        !ReadIntMember(*Indices, "componentType", 0, IndexType) ||
        !ReadIntMember(*Values, "bufferView", -1, ValueView) || !ReadIntMember(*Values, "byteOffset", 0, ValueOffset)) {
        Err = WrongType(A.Path + ".sparse");
        return false;
    }
    if (IndexView < 0 || ValueView < 0) {
        Err = "Sparse indices/values missing bufferView";
        return false;
    }
    const Json* Views = FindMember(Gltf, "bufferViews");
    if (!Views || !Views->is_array()) {
        Err = "Missing bufferViews";
        return false;
    }
    if (static_cast<std::uint64_t>(IndexView) >= Views->size() || static_cast<std::uint64_t>(ValueView) >= Views->size()) {
        Err = "Sparse bufferView out of range";
        return false;
    }
    // Has to come before IndexType is narrowed to int and before ReadIndexValue, which takes any
    // unknown type for a 32-bit one.
    if (!IsIndexType(IndexType)) {
        Err = "Unsupported sparse index component type";
        return false;
    }
    ViewPlace IndexPlace, ValuePlace;
    if (!PlaceInView((*Views)[IndexView], "bufferViews[" + std::to_string(IndexView) + "]", IndexOffset, IndexPlace,
                     Err) ||
        !PlaceInView((*Views)[ValueView], "bufferViews[" + std::to_string(ValueView) + "]", ValueOffset, ValuePlace,
                     Err))
        return false;
    const int IndexSize = ComponentByteSize(static_cast<int>(IndexType));
    const std::uint64_t ElementSize = static_cast<std::uint64_t>(ComponentByteSize(A.ComponentType)) * A.Comps;
    const std::uint64_t Entries = static_cast<std::uint64_t>(SparseCount);
    // Both arrays are tightly packed.
    if (!RangeInside(IndexPlace.Base, IndexSize, Entries, IndexSize, Bin.size()) ||
        !RangeInside(ValuePlace.Base, ElementSize, Entries, ElementSize, Bin.size())) {
        Err = "Sparse data exceeds BIN chunk";
        return false;
    }
    const std::uint64_t Elements = static_cast<std::uint64_t>(A.Count);
    // Entries are applied in stored order, so if an index occurs twice the later value wins.
    for (std::uint64_t S = 0; S < Entries; ++S) {
        const std::uint32_t Target =
            ReadIndexValue(Bin.data() + IndexPlace.Base + S * IndexSize, static_cast<int>(IndexType));
        if (Target >= Elements)
            continue; // an entry past the end is skipped, not an error
        // Decodes one element straight into its slot. For a VEC3, Target 4 writes floats 12 to 14;
        // the Target test above keeps that inside Out's Count * Comps floats.
        if (!DecodeElements(A.ComponentType, Bin.data() + ValuePlace.Base + S * ElementSize, ElementSize, 1, A.Comps,
                            A.bNormalized, Out + std::uint64_t(Target) * A.Comps)) {
            Err = "Unsupported sparse value component type";
            return false;
        }
    }
    return true;
}

// The located accessor's values as floats: dense data (or zeros), then the sparse part.
bool DecodeLocated(const Json& Gltf, const LocatedAccessor& A, std::span<const std::uint8_t> Bin,
                   std::vector<float>& Out, std::string& Err)
{
    // Zeros are the base values of an accessor without a bufferView. The size was limited by
    // LocateFloatAccessor, so this must not run on an accessor that failed it.
    Out.assign(static_cast<std::uint64_t>(A.Count) * A.Comps, 0.0f);
    if (A.bDense && !DecodeElements(A.ComponentType, Bin.data() + A.Dense.Base,
                                    static_cast<std::uint64_t>(A.Dense.Stride), static_cast<std::uint64_t>(A.Count),
                                    A.Comps, A.bNormalized, Out.data())) {
        Err = "Unsupported accessor component type";
        return false;
    }
    // Runs last because sparse values replace dense ones; in the other order the dense decode
    // would overwrite them.
    return ApplySparse(Gltf, A, Bin, Out.data(), Err);
}

} // namespace

bool ReadAccessorAsFloats(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin,
                          std::vector<float>& Out, int& OutCount, int& OutComps, std::string& Err)
{
    // Old results are dropped before any check. OutCount and OutComps stay 0 on failure, but Out
    // can still hold decoded values if the sparse part fails, so callers should go by the return
    // value.
    Out.clear();
    OutCount = 0;
    OutComps = 0;
    LocatedAccessor A;
    if (!LocateFloatAccessor(Gltf, AccessorIndex, Bin, A, Err) || !DecodeLocated(Gltf, A, Bin, Out, Err))
        return false;
    OutCount = static_cast<int>(A.Count);
    OutComps = A.Comps;
    return true;
}

bool ViewAccessorAsFloats(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin, FloatView& Out,
                          std::string& Err)
{
    Out = FloatView();
    LocatedAccessor A;
    if (!LocateFloatAccessor(Gltf, AccessorIndex, Bin, A, Err))
        return false;
    // Dense floats without a sparse part are viewed in place, so Bin must outlive the view. All
    // other accessors are decoded into Out.Owned, including those whose sparse count is 0.
    if (A.bDense && !A.Sparse && A.ComponentType == kFloat) {
        // The address may be unaligned for float, as the offset isn't required to be a multiple of
        // 4. Readers should copy values out bytewise.
        Out.Base = Bin.data() + A.Dense.Base;
        Out.Stride = static_cast<std::size_t>(A.Dense.Stride);
    } else {
        if (!DecodeLocated(Gltf, A, Bin, Out.Owned, Err))
            return false;
        // Points into Out.Owned's storage, so anything that reallocates Owned leaves Base
        // dangling.
        Out.Base = reinterpret_cast<const std::uint8_t*>(Out.Owned.data());
        Out.Stride = sizeof(float) * static_cast<std::size_t>(A.Comps);
    }
    Out.Count = static_cast<int>(A.Count);
    Out.Comps = A.Comps;
    return true;
}

bool ReadAccessorAsIndices(const Json& Gltf, int AccessorIndex, std::span<const std::uint8_t> Bin,
                           std::vector<std::uint32_t>& Out, std::string& Err)
{
    Out.clear();
    if (AccessorIndex < 0) {
        Err = "Invalid index accessor";
        return false;
    }
    const Json* Accessors = FindMember(Gltf, "accessors");
    if (!Accessors || !Accessors->is_array()) {
        Err = "Missing accessors";
        return false;
    }
    if (static_cast<std::size_t>(AccessorIndex) >= Accessors->size()) {
        Err = "Index accessor out of range";
        return false;
    }
    const Json& A = (*Accessors)[AccessorIndex];
    const std::string Path = "accessors[" + std::to_string(AccessorIndex) + "]";
    if (!A.is_object()) {
        Err = WrongType(Path);
        return false;
    }
    const Json* ViewRef = FindMember(A, "bufferView");
    if (!ViewRef) {
        Err = "Sparse index accessors not supported";
        return false;
    }
    // The view is resolved before the accessor's own members are read, so an accessor with both a
    // bad view and a bad type reports the view.
    std::int64_t ViewIndex = 0;
    const Json* View = nullptr;
    if (!ResolveBufferView(Gltf, *ViewRef, Path, ViewIndex, View, Err))
        return false;

    std::int64_t ComponentType = 0, Count = 0, Offset = 0;
    std::string Type;
    if (!ReadIntMember(A, "componentType", 0, ComponentType) || !ReadStringMember(A, "type", Type) ||
        !ReadIntMember(A, "count", 0, Count) || !ReadIntMember(A, "byteOffset", 0, Offset)) {
        Err = WrongType(Path);
        return false;
    }
    if (ComponentCountFromType(Type) != 1 || Count < 1) {
        Err = "Index accessor must be SCALAR";
        return false;
    }
    if (!IsIndexType(ComponentType)) {
        Err = "Unsupported index component type";
        return false;
    }
    ViewPlace Place;
    if (!PlaceInView(*View, "bufferViews[" + std::to_string(ViewIndex) + "]", Offset, Place, Err))
        return false;
    const int Size = ComponentByteSize(static_cast<int>(ComponentType));
    // A missing stride means packed indices: 2 bytes apart for unsigned short. An explicit one,
    // say 4, skips the bytes between them.
    const std::uint64_t Stride = Place.Stride == 0 ? Size : static_cast<std::uint64_t>(Place.Stride);
    // This is also what limits Count, which has no int cap here: Stride is at least 1, so a
    // passing Count can't exceed the chunk's size in bytes. It must come before Out is sized.
    if (!RangeInside(Place.Base, Stride, static_cast<std::uint64_t>(Count), Size, Bin.size())) {
        Err = "Index accessor exceeds BIN chunk";
        return false;
    }
    const std::uint8_t* At = Bin.data() + Place.Base;
    const std::size_t N = static_cast<std::size_t>(Count);
    // The default case can only be the 32-bit type, because IsIndexType has refused everything
    // else.
    switch (ComponentType) {
    case kUnsignedByte: AssignWidened<std::uint8_t>(Out, At, Stride, N); break;
    case kUnsignedShort: AssignWidened<std::uint16_t>(Out, At, Stride, N); break;
    default: AssignWidened<std::uint32_t>(Out, At, Stride, N); break;
    }
    return true;
}

} // namespace GLBImporterInternal
