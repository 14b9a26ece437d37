#pragma once
// A model for the tests that look at the unit browser's pixels: a square of side 2 facing +Z,
// both sides drawn, with a magenta texture whose alpha 0 keeps the team colour off it.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dds_writer.h"
#include "s3o_writer.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace unit_browser_test {

// Writes objects3d/ModelName and unittextures/magenta.dds under the cache.
inline std::string AddMagentaSquare(tarvik_test::TechACacheBuilder& Tree, const std::string& ModelName)
{
    tarvik_test::DDSWriterHeader Header;
    Header.FourCC = "DXT5";
    std::filesystem::create_directories(Tree.Root + "/unittextures");
    tarvik_test::WriteFile(Tree.Root + "/unittextures/magenta.dds",
                           tarvik_test::WriteDDSBytes(Header, tarvik_test::DXT5Block(0, 0, 0, 0xF81F, 0, 0)));
    tarvik_test::S3OWriterModel Model;
    Model.Texture1 = "magenta.dds";
    Model.Root.Name = "base";
    for (const auto& [X, Y] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        tarvik_test::S3OWriterVertex V;
        V.X = X, V.Y = Y;
        V.NX = 0, V.NY = 0, V.NZ = 1;
        V.U = (X + 1) / 2, V.V = (Y + 1) / 2;
        Model.Root.Vertices.push_back(V);
    }
    Model.Root.IndexTable = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    return Tree.AddModel(ModelName, tarvik_test::WriteS3OBytes(Model).Bytes);
}

} // namespace unit_browser_test
