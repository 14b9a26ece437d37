// GLViewport's OBJ mode on Debian's assimp test models: the triangles kept by the include and
// exclude filters equal those of tinyobjloader's shapes filtered by the same rule; presets
// (the five-line file, CRLF line ends, a save that cannot be written); the shading cycle;
// reloads.
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include "gl_fixture.h"
#include "temp_dir.h"
#include "viewport/glviewport.h"

namespace {

const std::string kVpObjDir = "/usr/share/assimp/models/OBJ/";

// True when a part occurs anywhere in Name, ignoring case, so "bein" matches "HBEIN1Li". An empty
// Parts list gives false, which is why the caller tests for an empty include list itself.
bool VpObjContains(const std::string& Name, const std::vector<std::string>& Parts)
{
    std::string Lower = Name;
    // tolower takes an int that must fit an unsigned char. A negative plain char from a non-ASCII
    // name would be undefined behaviour, hence the cast.
    for (char& C : Lower)
        C = char(std::tolower(static_cast<unsigned char>(C)));
    for (std::string Part : Parts) {
        for (char& C : Part)
            C = char(std::tolower(static_cast<unsigned char>(C)));
        // find("") succeeds at position 0 of every string, so without the emptiness test one blank
        // entry would match every name.
        if (!Part.empty() && Lower.find(Part) != std::string::npos)
            return true;
    }
    return false;
}

// The name the importer gives a file's one object: its "o" line, else its first "g" line.
// The test models hold one object each (their groups belong to it).
std::string VpObjObjectName(const std::string& File)
{
    std::string FirstGroup;
    std::istringstream Lines(tarvik_test::ReadFile(File));
    for (std::string Line; std::getline(Lines, Line);) {
        // getline splits at '\n' only, so a CRLF file leaves '\r' on the end, where it would
        // become part of the returned name.
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // An "o" line wins even when a "g" line came before it, so the group name has to wait
        // until the whole file has been scanned.
        if (Line.rfind("o ", 0) == 0)
            return Line.substr(2);
        if (FirstGroup.empty() && Line.rfind("g ", 0) == 0)
            FirstGroup = Line.substr(2);
    }
    return FirstGroup;
}

// Triangles tinyobjloader reads from File when the filters keep its object, else 0.
std::size_t VpObjReferenceTriangles(const std::string& File, const std::vector<std::string>& Include,
                                    const std::vector<std::string>& Exclude)
{
    const std::string Name = VpObjObjectName(File);
    // An empty include list keeps everything, and exclusion beats inclusion. The decision covers
    // the whole file, which works only because each test model holds one object.
    if ((!Include.empty() && !VpObjContains(Name, Include)) || VpObjContains(Name, Exclude))
        return 0;
    tinyobj::attrib_t Attrib;
    std::vector<tinyobj::shape_t> Shapes;
    std::vector<tinyobj::material_t> Materials;
    std::string Warn, Err;
    // The last argument asks for triangulation, so each entry of num_face_vertices stands for one
    // triangle and its size can be added up as a triangle count.
    EXPECT_TRUE(tinyobj::LoadObj(&Attrib, &Shapes, &Materials, &Warn, &Err, File.c_str(), kVpObjDir.c_str(), true))
        << Err;
    std::size_t N = 0;
    // tinyobjloader may split the one object into several shapes by group, so the sum runs over
    // all of them and ignores their names.
    for (const tinyobj::shape_t& S : Shapes)
        N += S.mesh.num_face_vertices.size();
    return N;
}

std::size_t VpObjTriangles(const GLViewport& View)
{
    std::size_t N = 0;
    // Indices form a plain triangle list, three per triangle, spread over however many primitives
    // the importer made.
    for (const OBJPrimitive& P : View.ImportedOBJ.GetPrimitives())
        N += P.Indices.size() / 3;
    return N;
}

class obj : public tarvik_test::GLTest
{
protected:
    // gtest calls this before it destroys the fixture, so the model goes while View and the base
    // fixture are still whole.
    void TearDown() override { View.ClearOBJModel(); }
    GLViewport View;
    tarvik_test::TempDir Dir{"tarvik-viewport-obj"};
};

} // namespace

TEST_F(obj, FiltersKeepWhatTheReferenceReaderKeeps)
{
    struct Case
    {
        const char* File;
        std::vector<std::string> Include, Exclude;
    };
    // Parts differ in case from one row to the next to exercise case folding. The row with "x" and
    // "LEIB0" checks that one matching part is enough, and rows that keep nothing expect a failed
    // load.
    const Case Cases[] = {
        {"spider.obj", {}, {}},           {"spider.obj", {"leib"}, {}},      {"spider.obj", {"bein"}, {}},
        {"spider.obj", {}, {"HLEIB"}},    {"spider.obj", {"x", "LEIB0"}, {}}, {"regr01.obj", {"BASE"}, {}},
        {"regr01.obj", {"door"}, {}},     {"box.obj", {"1"}, {}},            {"empty_mat.obj", {"CYL"}, {}},
        {"empty_mat.obj", {}, {"cyl"}},   {"box.obj", {}, {"1"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.File) + " +" + std::to_string(C.Include.size()) + " -" +
                     std::to_string(C.Exclude.size()));
        // One View serves all cases, so both filters are set every time and a list left from the
        // previous case cannot leak in. An empty list also switches its filter off.
        View.SetOBJObjectNameFilter(C.Include, !C.Include.empty());
        View.SetOBJObjectExcludeFilter(C.Exclude, !C.Exclude.empty());
        const std::size_t Want = VpObjReferenceTriangles(kVpObjDir + C.File, C.Include, C.Exclude);
        // Nothing kept is a failed load that leaves no model.
        EXPECT_EQ(View.LoadOBJModel(kVpObjDir + C.File), Want > 0) << View.GetOBJLoadError();
        EXPECT_EQ(View.bRenderOBJModel, Want > 0);
        // When Want is 0 this also proves that the triangles of the previous case's model are
        // gone.
        EXPECT_EQ(VpObjTriangles(View), Want);
    }
}

TEST_F(obj, PresetsRoundTripReadCrlfAndFailWhole)
{
    const std::string File = Dir / "preset.txt";
    View.SetOBJObjectNameFilter({"Bein", "OK"}, true);
    View.SetOBJObjectExcludeFilter({}, false);
    ASSERT_TRUE(View.SaveOBJFilterPreset(File));
    // The whole text is compared, so header, line order and final newline are all part of the
    // format. A filter that is off with no names still writes its flag line.
    EXPECT_EQ(tarvik_test::ReadFile(File),
              "# GLViewport OBJ filter preset v1\ninclude_enabled 1\ninclude Bein\ninclude OK\nexclude_enabled 0\n");
    GLViewport Other;
    ASSERT_TRUE(Other.LoadOBJFilterPreset(File));
    EXPECT_TRUE(Other.bFilterOBJByObjectName);
    EXPECT_EQ(Other.OBJObjectNameContainsFilter, (std::vector<std::string>{"Bein", "OK"}));
    EXPECT_FALSE(Other.bExcludeOBJByObjectName);
    EXPECT_TRUE(Other.OBJObjectNameExcludeFilter.empty());
    // Loading a preset sets the filters only; it does not load or show a model.
    EXPECT_FALSE(Other.bRenderOBJModel);

    struct Case
    {
        const char* Name;
        std::string Text;
        bool bInclude, bExclude;
        std::vector<std::string> Includes, Excludes;
    };
    // Only "1" switches a flag on here: "exclude_enabled true" reads as off. One space separates
    // keyword and name and the rest is kept, so "include  a b " yields " a b " and "include "
    // yields one empty name.
    const Case Cases[] = {
        {"CRLF", "# v1\r\ninclude_enabled 1\r\ninclude a\r\nexclude_enabled 1\r\nexclude b\r\n", true, true, {"a"}, {"b"}},
        {"only comments", "# one\n#two\n", false, false, {}, {}},
        {"an empty name", "include \nexclude_enabled true\n", false, false, {""}, {}},
        {"no final newline", "exclude_enabled 1\nexclude x", false, true, {}, {"x"}},
        {"spaces kept", "include  a b \n", false, false, {" a b "}, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tarvik_test::WriteFile(File, C.Text);
        // A new viewport for each case keeps flags and names of the previous one from hiding a
        // line the loader failed to read.
        GLViewport V;
        ASSERT_TRUE(V.LoadOBJFilterPreset(File));
        EXPECT_EQ(V.bFilterOBJByObjectName, C.bInclude);
        EXPECT_EQ(V.bExcludeOBJByObjectName, C.bExclude);
        EXPECT_EQ(V.OBJObjectNameContainsFilter, C.Includes);
        EXPECT_EQ(V.OBJObjectNameExcludeFilter, C.Excludes);
    }
    EXPECT_FALSE(View.LoadOBJFilterPreset(Dir / "missing.txt"));

    // A save that cannot be written whole fails and leaves the old preset.
    tarvik_test::WriteFile(File, "old");
    // 2000 names of 200 characters make at least 400,000 bytes, far over the 4096-byte limit set
    // below, so the write has to fail partway.
    std::vector<std::string> Long(2000, std::string(200, 'n'));
    View.SetOBJObjectNameFilter(Long, true);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the write returns an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit Old{};
    getrlimit(RLIMIT_FSIZE, &Old);
    // Only the soft limit changes. The hard limit stays as it was, so the process can raise the
    // soft one again without privileges.
    rlimit Small = Old;
    Small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    // The result is held until limit and signal are restored, so that nothing gtest writes for the
    // checks falls under the small limit.
    const bool bSaved = View.SaveOBJFilterPreset(File);
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(bSaved);
    EXPECT_EQ(tarvik_test::ReadFile(File), "old");
}

TEST_F(obj, ExclusionShadingAndReloads)
{
    // The blank entry must not exclude everything: "Kopf" stays, while "bein" still catches
    // "HBEIN1Li".
    View.SetOBJObjectExcludeFilter({"", "bein"}, true);
    EXPECT_TRUE(View.IsOBJObjectExcluded("HBEIN1Li"));
    EXPECT_FALSE(View.IsOBJObjectExcluded("Kopf"));
    // With the flag off the same list excludes nothing.
    View.SetOBJObjectExcludeFilter({"bein"}, false);
    EXPECT_FALSE(View.IsOBJObjectExcluded("HBEIN1Li"));

    EXPECT_EQ(View.GetOBJShadingMode(), 0);
    // Three steps from mode 0 lead through 1 and 2 back to 0.
    for (const int Want : {1, 2, 0}) {
        View.CycleOBJShadingMode();
        EXPECT_EQ(View.GetOBJShadingMode(), Want);
    }

    GLViewport Fresh;
    EXPECT_FALSE(Fresh.ReloadOBJModel());
    const std::string Later = Dir / "later.obj";
    // The load fails because the file does not exist yet, but its path must be remembered: the
    // reload further down is given no path and succeeds once the file is there.
    EXPECT_FALSE(Fresh.LoadOBJModel(Later));
    EXPECT_FALSE(Fresh.bRenderOBJModel);
    EXPECT_FALSE(Fresh.ReloadOBJModel());
    std::filesystem::copy_file(kVpObjDir + "box.obj", Later);
    EXPECT_TRUE(Fresh.ReloadOBJModel()) << Fresh.GetOBJLoadError();
    EXPECT_EQ(Fresh.LoadedOBJModelPath, Later);
    EXPECT_TRUE(Fresh.bRenderOBJModel);
    Fresh.ClearOBJModel();
    EXPECT_FALSE(Fresh.bRenderOBJModel);
}
