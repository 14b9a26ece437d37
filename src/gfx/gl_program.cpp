#include "gfx/gl_program.h"

#include <cstdio>

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Driver logs are cut to this buffer (511 characters and the terminator).
constexpr GLsizei kInfoLogBytes = 512;

// The shader, or 0 after reporting the compile log.
GLuint CompileStage(const char* Component, GLenum Kind, const char* Source, const char* StageName)
{
    const GLuint Shader = glCreateShader(Kind);
    glShaderSource(Shader, 1, &Source, nullptr);
    glCompileShader(Shader);
    GLint Ok = GL_FALSE;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
    if (Ok == GL_TRUE)
        return Shader;
    char Log[kInfoLogBytes] = {};
    glGetShaderInfoLog(Shader, kInfoLogBytes, nullptr, Log);
    std::fprintf(stderr, "%s: shader compile error (%s): %s\n", Component, StageName, Log);
    glDeleteShader(Shader);
    return 0;
}

} // namespace

unsigned LinkGLProgram(const char* Component, const char* VertexSource, const char* FragmentSource)
{
    // Both stages are compiled before either result is checked, so both logs are reported.
    const GLuint Vertex = CompileStage(Component, GL_VERTEX_SHADER, VertexSource, "vertex");
    const GLuint Fragment = CompileStage(Component, GL_FRAGMENT_SHADER, FragmentSource, "fragment");
    if (!Vertex || !Fragment) {
        if (Vertex)
            glDeleteShader(Vertex);
        if (Fragment)
            glDeleteShader(Fragment);
        return 0;
    }
    const GLuint Program = glCreateProgram();
    glAttachShader(Program, Vertex);
    glAttachShader(Program, Fragment);
    glLinkProgram(Program);
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    GLint Linked = GL_FALSE;
    glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
    if (Linked == GL_TRUE)
        return Program;
    char Log[kInfoLogBytes] = {};
    glGetProgramInfoLog(Program, kInfoLogBytes, nullptr, Log);
    std::fprintf(stderr, "%s: program link error: %s\n", Component, Log);
    glDeleteProgram(Program);
    return 0;
}
