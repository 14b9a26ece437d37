// Loading a unit model: TechAUnitBrowserWindow::LoadModel (read, parse and the flat mesh, no
// texture) on a window never initialised, as the flight and viewport windows use it, against
// tinygltf loading the same geometry as a GLB of one node per piece with its offset (the peer
// of glb_import_bench). Two models from the S3O writer: 400 pieces with 100,000 vertices and
// 200,000 triangles, and 4,096 pieces with 2,000,000 vertices (--quick: the first only).
// Best of three runs each; prints milliseconds, MB/s of the file and
// "ratio s3o_load <model> ours/tinygltf=X" (times, so below 1 is faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "bench_args.h"
#include "glb_builder.h"
#include "s3o_writer.h"
#include "spring/s3oviewerwindow.h"
#include "temp_dir.h"

namespace {

struct S3OBenchModel
{
    const char* Name;
    int Pieces;
    int VerticesPerPiece;
    int TrianglesPerPiece;
};

// Returns seconds, not milliseconds; callers scale by 1e3 for printing. The shortest of the runs
// is kept because other activity on the machine can only add time. The start value is merely
// larger than any real run.
template <typename Fn>
double S3OBenchBest(Fn&& Run)
{
    double Best = 1e30;
    for (int I = 0; I < 3; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Run();
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

// A strip-like sheet of vertices; triangles walk it so that every index is in range.
tarvik_test::S3OWriterPiece S3OBenchPiece(int Number, int Vertices, int Triangles)
{
    tarvik_test::S3OWriterPiece Piece;
    Piece.Name = "piece" + std::to_string(Number);
    // The three remainders have no common factor, so offsets first repeat after 17 * 5 * 11 = 935
    // pieces. Piece 20 sits at (3, 0, 9).
    Piece.OffsetX = float(Number % 17), Piece.OffsetY = float(Number % 5), Piece.OffsetZ = float(Number % 11);
    Piece.Vertices.resize(std::size_t(Vertices));
    for (int V = 0; V < Vertices; ++V) {
        auto& Out = Piece.Vertices[std::size_t(V)];
        // Vertices fill rows of 50. Vertex 120 lands at X = 20, Y = 2, with Z = (840 % 13) * 0.1 =
        // 0.8, and its U is 20 / 50 = 0.4. The uneven Z keeps the sheet from being flat.
        Out.X = float(V % 50), Out.Y = float(V / 50), Out.Z = float((V * 7) % 13) * 0.1f;
        Out.NX = 0.1f, Out.NY = 0.9f, Out.NZ = 0.2f;
        Out.U = float(V % 50) / 50.0f, Out.V = float(V / 50) / 50.0f;
    }
    for (int T = 0; T < Triangles; ++T) {
        // Needs at least 3 vertices, since 2 would divide by zero. With 250 vertices A runs from 0
        // to 247, so the highest index is 249, the last vertex. 500 triangles go round the sheet
        // twice and begin a third time.
        const std::uint32_t A = std::uint32_t(T % (Vertices - 2));
        Piece.IndexTable.insert(Piece.IndexTable.end(), {A, A + 1, A + 2});
    }
    return Piece;
}

// Writes the same pieces as a binary glTF, one mesh and one node each. Only the root and its
// direct children are visited, which is as deep as the models main builds; a deeper tree would
// lose pieces here.
std::string S3OBenchGLB(const tarvik_test::S3OWriterModel& Model)
{
    tarvik_test::GLTFBuilder Builder;
    std::vector<int> Children;
    auto AddPiece = [&](const tarvik_test::S3OWriterPiece& Piece, const std::vector<int>& Kids) {
        // glTF keeps each attribute in an accessor of its own, so the interleaved vertices are
        // split into three arrays. The indices are passed on unchanged.
        std::vector<float> Positions, Normals, UVs;
        for (const auto& V : Piece.Vertices) {
            Positions.insert(Positions.end(), {V.X, V.Y, V.Z});
            Normals.insert(Normals.end(), {V.NX, V.NY, V.NZ});
            UVs.insert(UVs.end(), {V.U, V.V});
        }
        nlohmann::json Primitive = {{"attributes",
                                     {{"POSITION", Builder.AddFloats(Positions, "VEC3")},
                                      {"NORMAL", Builder.AddFloats(Normals, "VEC3")},
                                      {"TEXCOORD_0", Builder.AddFloats(UVs, "VEC2")}}},
                                    {"indices", Builder.AddIndices(Piece.IndexTable)},
                                    {"mode", 4}};
        nlohmann::json Node = {{"name", Piece.Name},
                               {"mesh", Builder.AddMesh(nlohmann::json::array({Primitive}))},
                               {"translation", {Piece.OffsetX, Piece.OffsetY, Piece.OffsetZ}}};
        // glTF does not allow an empty children array, so a leaf leaves the key out.
        if (!Kids.empty())
            Node["children"] = Kids;
        return Builder.AddNode(Node);
    };
    // Children are added first because the root's node has to name them by the indices AddNode
    // returns.
    for (const auto& Child : Model.Root.Children)
        Children.push_back(AddPiece(Child, {}));
    Builder.SetScene({AddPiece(Model.Root, Children)});
    return Builder.Build();
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    // The counts are per piece and the root is one of them: 400 * 250 = 100,000 vertices and 400 *
    // 500 = 200,000 triangles. The second model comes to 4096 * 489 = 2,002,944 vertices.
    const S3OBenchModel Models[] = {{"p400_v100k", 400, 250, 500}, {"p4096_v2m", 4096, 489, 978}};
    tarvik_test::TempDir Dir("s3o-load-bench");
    for (const S3OBenchModel& M : Models) {
        // Leaving the loop, not just this model, is right only while the models are listed from
        // small to large.
        if (bQuick && M.Pieces > 400)
            break;
        tarvik_test::S3OWriterModel Model;
        Model.Texture1.clear();
        Model.Texture2.clear();
        Model.Root = S3OBenchPiece(0, M.VerticesPerPiece, M.TrianglesPerPiece);
        // Starts at 1 because the root already is piece 0.
        for (int Piece = 1; Piece < M.Pieces; ++Piece)
            Model.Root.Children.push_back(S3OBenchPiece(Piece, M.VerticesPerPiece, M.TrianglesPerPiece));
        const std::string S3OPath = Dir / (std::string(M.Name) + ".s3o");
        const std::string GLBPath = Dir / (std::string(M.Name) + ".glb");
        tarvik_test::WriteS3OFile(S3OPath, Model);
        tarvik_test::WriteFile(GLBPath, S3OBenchGLB(Model));
        // Both files are written by now, so the source geometry is released before the timing and
        // does not take up memory beside the loaded copies.
        Model = tarvik_test::S3OWriterModel();

        TechAUnitBrowserWindow Window(0);
        bool bOurs = true;
        // LoadModel stands left of the && so that it runs every time; the other way round, one
        // failure would turn the later runs into empty ones with a splendid time. The same window
        // is loaded three times over.
        const double Ours = S3OBenchBest([&] { bOurs = Window.LoadModel(S3OPath) && bOurs; });
        bool bTheirs = true;
        // Loader and model are made afresh in each run, so freeing the loaded model is part of the
        // time.
        const double Theirs = S3OBenchBest([&] {
            tinygltf::TinyGLTF Loader;
            tinygltf::Model Loaded;
            std::string Error, Warning;
            bTheirs = Loader.LoadBinaryFromFile(&Loaded, &Error, &Warning, GLBPath) && bTheirs;
        });
        if (!bOurs || !bTheirs)
            std::printf("s3o_load %s: a load failed (%s)\n", M.Name, Window.LastError().c_str());
        // Each throughput is taken over the loader's own file, and the two files differ in size,
        // so the MB/s figures do not compare directly. The ratio uses the times alone.
        const double S3OMB = double(std::filesystem::file_size(S3OPath)) / 1e6;
        const double GLBMB = double(std::filesystem::file_size(GLBPath)) / 1e6;
        std::printf("s3o_load %s ours: %.1f ms, %.0f MB/s (%.1f MB, %zu render vertices)\n", M.Name, Ours * 1e3,
                    S3OMB / Ours, S3OMB, Window.RenderVertices().size());
        std::printf("s3o_load %s tinygltf: %.1f ms, %.0f MB/s (%.1f MB)\n", M.Name, Theirs * 1e3, GLBMB / Theirs,
                    GLBMB);
        std::printf("ratio s3o_load %s ours/tinygltf=%.3f\n", M.Name, Ours / Theirs);
    }
    return 0;
}
