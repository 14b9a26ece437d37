// Outside bytes as an S3O unit model: the reader must fail with a message or give a model
// whose pieces and indices agree, and an animation bound to it must step without fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "spring/s3oanimation.h"
#include "spring/s3oviewerwindow_model.h"

namespace {

void S3OFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Pieces in the tree, and every index inside its piece's vertices.
std::uint64_t S3OFuzzCheckPiece(const S3OPiece& Piece, std::uint64_t& Vertices, std::uint64_t& Triangles)
{
    S3OFuzzRequire(!Piece.Name.empty() && Piece.Name.size() <= 4096 + 16);
    S3OFuzzRequire(Piece.Indices.size() % 3 == 0);
    for (std::uint32_t Index : Piece.Indices)
        S3OFuzzRequire(Index < Piece.Vertices.size());
    Vertices += Piece.Vertices.size();
    Triangles += Piece.Indices.size() / 3;
    std::uint64_t Count = 1;
    for (const S3OPiece& Child : Piece.Children)
        Count += S3OFuzzCheckPiece(Child, Vertices, Triangles);
    return Count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    S3OModel Model;
    std::string Error;
    if (!tarvik_spring::ReadS3OModelBytes(Data, Size, Model, Error)) {
        S3OFuzzRequire(!Error.empty());
        return 0;
    }
    std::uint64_t Vertices = 0, Triangles = 0;
    const std::uint64_t Pieces = S3OFuzzCheckPiece(Model.RootPiece, Vertices, Triangles);
    S3OFuzzRequire(Pieces == Model.PieceCount && Pieces <= 4096);
    S3OFuzzRequire(Vertices == Model.VertexCount && Triangles == Model.TriangleCount);
    S3OFuzzRequire(Model.Texture1.size() <= 4096 && Model.Texture2.size() <= 4096);

    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    S3OFuzzRequire(Anim.Pieces().size() == Pieces);
    const std::string& Root = Model.RootPiece.Name;
    Anim.Turn(Root, S3OAnimationAxis::Y, Model.Radius, Model.Height);
    Anim.Move(Root, S3OAnimationAxis::X, Model.MidX, Model.MidY);
    Anim.Spin(Anim.Pieces().back().Name, S3OAnimationAxis::Z, Model.MidZ);
    for (int Step = 0; Step < 10; ++Step)
        Anim.Update(0.05f);
    for (std::size_t I = 0; I < Anim.Pieces().size(); ++I) {
        const S3OPieceAnimationState& State = Anim.Pieces()[I];
        S3OFuzzRequire(State.ParentIndex < static_cast<int>(I));
        S3OFuzzRequire(Anim.StateForPiece(State.Piece) == &State);
    }
    return 0;
}
