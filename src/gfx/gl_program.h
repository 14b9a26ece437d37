#pragma once
// Vertex + fragment programs for the GL utilities that report build failures on standard
// error in one format (the batcher; the mesh renderer uses the same lines).

// Compiles both stages, then links them. 0 on failure, after writing
// "<Component>: shader compile error (vertex|fragment): <log>" for each stage that failed or
// "<Component>: program link error: <log>"; driver logs are cut to 511 characters. The
// shader objects are deleted whatever the outcome. Needs a current context.
unsigned LinkGLProgram(const char* Component, const char* VertexSource, const char* FragmentSource);
