// GL entry-point lookup in a headless EGL context: the timer-query functions that the GPU
// profiler loads at run time resolve to working entries.
#include <cstdint>

#include "gfx/gl_proc_loader.h"
#include "gl_fixture.h"

namespace {

using GenQueriesFn = void (*)(GLsizei, GLuint*);
using QueryCounterFn = void (*)(GLuint, GLenum);
using DeleteQueriesFn = void (*)(GLsizei, const GLuint*);

using glproc = tarvik_test::GLTest;

TEST_F(glproc, NullNameGivesNull)
{
    EXPECT_EQ(TarvikGetGLProcAddress(nullptr), nullptr);
}

TEST_F(glproc, TimerQueryEntriesCreateUseAndDeleteAQuery)
{
    const auto GenQueries = reinterpret_cast<GenQueriesFn>(TarvikGetGLProcAddress("glGenQueries"));
    const auto QueryCounter = reinterpret_cast<QueryCounterFn>(TarvikGetGLProcAddress("glQueryCounter"));
    const auto DeleteQueries = reinterpret_cast<DeleteQueriesFn>(TarvikGetGLProcAddress("glDeleteQueries"));
    ASSERT_NE(GenQueries, nullptr);
    ASSERT_NE(QueryCounter, nullptr);
    ASSERT_NE(DeleteQueries, nullptr);

    GLuint Query = 0;
    GenQueries(1, &Query);
    ASSERT_NE(Query, 0u);
    QueryCounter(Query, GL_TIMESTAMP); // the first use creates the query object
    EXPECT_TRUE(glIsQuery(Query));
    glFinish();
    GLint Available = GL_FALSE;
    for (int Poll = 0; Poll < 1000 && !Available; ++Poll)
        glGetQueryObjectiv(Query, GL_QUERY_RESULT_AVAILABLE, &Available);
    EXPECT_TRUE(Available);
    GLuint64 Stamp = 0;
    glGetQueryObjectui64v(Query, GL_QUERY_RESULT, &Stamp);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    DeleteQueries(1, &Query);
    EXPECT_FALSE(glIsQuery(Query));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
