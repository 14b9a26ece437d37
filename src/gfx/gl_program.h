#pragma once
// Vertex + fragment programs: one place that compiles, links and reports build failures.

#include <string>

// Compiles both stages, then links them. 0 on failure, with Error (when given) holding one
// line per failure: "shader compile error (vertex|fragment): <log>" for each stage that failed,
// or "program link error: <log>"; driver logs are cut to 511 characters. The shader objects are
// deleted whatever the outcome. Needs a current context.
unsigned BuildGLProgram(const char* VertexSource, const char* FragmentSource, std::string* Error = nullptr);

// BuildGLProgram that writes each failure line to standard error as "<Component>: <line>"
// (the batcher's and the mesh renderer's report format).
unsigned LinkGLProgram(const char* Component, const char* VertexSource, const char* FragmentSource);
