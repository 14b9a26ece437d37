#pragma once
// Whether a text line recorded by the recording renderer shows a given text: the same glyphs
// (atlas coordinates) at the same spacing as the text renderer draws it.
#include <cmath>
#include <string>
#include <vector>

#include "core/core.h"
#include "recording_rend.h"
#include "text/ttf.h"

namespace video_test {

// The text draws the text renderer makes for Text at the origin (more than one where its
// glyphs come from more than one atlas).
inline std::vector<tarvik_test::RendCall> ReferenceTextCalls(const std::string& Text, TTF& Font, int Px)
{
    tarvik_test::RecordingRend Reference;
    Reference.pTTF = &Font;
    Rend* Previous = p->pRend;
    p->pRend = &Reference;
    Reference.beginFrame();
    Font.Text3DL(Text.c_str(), 0.0f, 0.0f, 0.0f, Px, GLColor(1, 1, 1, 1));
    Reference.endFrame();
    p->pRend = Previous;
    return Reference.CallsNamed("drawTexturedQuads");
}

inline bool ShowsText(const tarvik_test::RendCall& Call, const std::string& Text, TTF& Font, int Px)
{
    const auto Calls = ReferenceTextCalls(Text, Font, Px);
    if (Calls.empty() || Calls[0].Quads.size() != Call.Quads.size())
        return false;
    const auto& R = Calls[0].Quads;
    const auto& Q = Call.Quads;
    for (size_t i = 0; i < Q.size(); ++i)
        if (Q[i].U1 != R[i].U1 || Q[i].V1 != R[i].V1 || Q[i].U2 != R[i].U2 || Q[i].V2 != R[i].V2 ||
            std::fabs((Q[i].X1 - Q[0].X1) - (R[i].X1 - R[0].X1)) > 0.004f)
            return false;
    return true;
}

} // namespace video_test
