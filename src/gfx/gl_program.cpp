#include "gfx/gl_program.h"

#include <cstdio>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Driver logs are cut to this buffer (511 characters and the terminator).
constexpr GLsizei kInfoLogBytes = 512;

// The shader, or 0 after adding the compile log to Failures.
GLuint CompileStage(GLenum Kind, const char* Source, const char* StageName, std::vector<std::string>& Failures)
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
    Failures.push_back(std::string("shader compile error (") + StageName + "): " + Log);
    glDeleteShader(Shader);
    return 0;
}

// One entry per failure, each a driver log that may span lines.
GLuint Build(const char* VertexSource, const char* FragmentSource, std::vector<std::string>& Failures)
{
    // Both stages are compiled before either result is checked, so both logs are reported.
    const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource, "vertex", Failures);
    const GLuint Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource, "fragment", Failures);
    GLuint Program = 0;
    if (Vertex && Fragment) {
        Program = glCreateProgram();
        glAttachShader(Program, Vertex);
        glAttachShader(Program, Fragment);
        glLinkProgram(Program);
        GLint Linked = GL_FALSE;
        glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
        if (Linked != GL_TRUE) {
            char Log[kInfoLogBytes] = {};
            glGetProgramInfoLog(Program, kInfoLogBytes, nullptr, Log);
            Failures.push_back(std::string("program link error: ") + Log);
            glDeleteProgram(Program);
            Program = 0;
        }
    }
    if (Vertex)
        glDeleteShader(Vertex);
    if (Fragment)
        glDeleteShader(Fragment);
    return Program;
}

} // namespace

unsigned BuildGLProgram(const char* VertexSource, const char* FragmentSource, std::string* Error)
{
    std::vector<std::string> Failures;
    const GLuint Program = Build(VertexSource, FragmentSource, Failures);
    if (Error) {
        Error->clear();
        for (const std::string& Failure : Failures)
            *Error += Failure + "\n";
    }
    return Program;
}

unsigned LinkGLProgram(const char* Component, const char* VertexSource, const char* FragmentSource)
{
    std::vector<std::string> Failures;
    const GLuint Program = Build(VertexSource, FragmentSource, Failures);
    for (const std::string& Failure : Failures)
        std::fprintf(stderr, "%s: %s\n", Component, Failure.c_str());
    return Program;
}
