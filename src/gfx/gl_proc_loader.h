#pragma once
// OpenGL entry points by name, for code that loads optional functions at run time (timer
// queries, framebuffer extensions). Stateless; an address is only meaningful for the context
// current on the calling thread.

// The named entry point, or null. Asks EGL first, then SDL; a null Name asks neither.
void* TarvikGetGLProcAddress(const char* Name);
