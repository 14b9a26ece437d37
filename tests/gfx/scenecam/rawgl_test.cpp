// The raw-GL bracket on the recording renderer: a flush on entry, an invalidation of the GL
// state cache on exit, nested scopes likewise, nothing without a core object or renderer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/raw_gl_scope.h"
#include "recording_rend.h"

namespace {

using Names = std::vector<std::string>;

TEST(rawgl, FlushesOnEntryAndInvalidatesOnExitNestedToo)
{
    tarvik_test::RecordingRend Rend;
    Core Root;
    Root.pRend = &Rend;
    p = &Root;
    {
        const RawGLScope Outer;
        EXPECT_EQ(Rend.Names(), (Names{"flushFrame"}));
        {
            const RawGLScope Inner;
            EXPECT_EQ(Rend.Names(), (Names{"flushFrame", "flushFrame"}));
        }
        EXPECT_EQ(Rend.Names(), (Names{"flushFrame", "flushFrame", "invalidateGLStateCache"}));
    }
    EXPECT_EQ(Rend.Names(), (Names{"flushFrame", "flushFrame", "invalidateGLStateCache", "invalidateGLStateCache"}));
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    p = nullptr;
}

TEST(rawgl, DoesNothingWithoutCoreOrRenderer)
{
    tarvik_test::RecordingRend Rend;
    Core Root;
    for (Core* Current : {static_cast<Core*>(nullptr), &Root}) {
        p = Current;
        { const RawGLScope Scope; }
        EXPECT_TRUE(Rend.Calls().empty());
    }
    // A renderer set afterwards is found by the next scope, not remembered from before.
    Root.pRend = &Rend;
    { const RawGLScope Scope; }
    EXPECT_EQ(Rend.Names(), (Names{"flushFrame", "invalidateGLStateCache"}));
    p = nullptr;
}

} // namespace
