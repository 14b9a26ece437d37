#pragma once
// The scene the set-up tests run in: headless GL, the core object for the log, a temporary
// HOME holding the TechA cache and its mirrored sources, and configured assets and runtime
// directories of their own, all below one temporary folder. Maps are synthetic.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "gl_fixture.h"
#include "log_watch.h"
#include "s3o_writer.h"
#include "services/app_paths.h"
#include "spring_test_maps.h"
#include "techa_fixtures.h"
#include "temp_dir.h"
#include "viewport/glviewport.h"

namespace mapscene_test {

// A model of one piece with VertexCount vertices and the given bounding radius and height.
inline std::string ModelBytes(float Radius, std::uint32_t VertexCount = 3, float Height = 20.0f)
{
    tarvik_test::S3OWriterModel Model;
    Model.Radius = Radius;
    Model.Height = Height;
    Model.Root = tarvik_test::S3OSimplePiece("base", VertexCount, VertexCount ? 3 : 0);
    return tarvik_test::WriteS3OBytes(Model).Bytes;
}

class SceneTest : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        tarvik_test::GLTest::SetUp();
        p = &Root;
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Top, Top + "/assets", Top + "/runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    void TearDown() override
    {
        View.Destroy();
        p = nullptr;
        AppPaths::SetDefaultRoots("", "", "");
    }

    // Writes a map of SquaresX x SquaresY squares of 8 at one height; its SMF path.
    std::string WriteMap(int SquaresX, int SquaresY, float Height = 40.0f)
    {
        spring_test::TestMapSpec Spec;
        Spec.SquaresX = SquaresX;
        Spec.SquaresY = SquaresY;
        const std::uint16_t Sample = spring_test::TestMapSampleFor(Height, Spec.MinHeight, Spec.MaxHeight);
        Spec.Sample = [Sample](int, int) { return Sample; };
        return spring_test::WriteTestMap(Top + "/maps", "m" + std::to_string(Maps++), Spec);
    }
    void LoadMap(int SquaresX, int SquaresY, float Height = 40.0f)
    {
        ASSERT_TRUE(View.LoadSpringMap(WriteMap(SquaresX, SquaresY, Height))) << View.GetSpringMapLoadError();
    }

    // The log lines since Log began that start with Prefix.
    static std::vector<std::string> LinesStartingWith(const tarvik_test::LogWatch& Log, const std::string& Prefix)
    {
        std::vector<std::string> Out;
        for (const std::string& Line : Log.Lines())
            if (Line.rfind(Prefix, 0) == 0)
                Out.push_back(Line);
        return Out;
    }
    // The models a loader read since Log began.
    static std::vector<std::string> LoadedModelPaths(const tarvik_test::LogWatch& Log)
    {
        std::vector<std::string> Out;
        const std::string Prefix = "TechAUnitBrowserWindow::LoadModel('";
        for (const std::string& Line : LinesStartingWith(Log, Prefix))
            Out.push_back(Line.substr(Prefix.size(), Line.size() - Prefix.size() - 2));
        return Out;
    }
    static std::string Put(const std::string& Path, const std::string& Bytes)
    {
        tarvik_test::WriteFile(Path, Bytes);
        return Path;
    }

    tarvik_test::TempDir Dir{"tarvik-mapscene"};
    const std::string Top = std::filesystem::canonical(Dir.Path()).string();
    tarvik_test::ScopedEnv HomeEnv{"HOME", Top + "/home"};
    const std::string Cache = Top + "/home/.local/share/tarvik/TechA";
    const std::string Source = Cache + "/.source/techannihilation_TA_master";
    int Maps = 0;
    Core Root;
    GLViewport View;
};

} // namespace mapscene_test
