# Every outside library comes from Debian 12's packages, found the way that works there.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
# SDL2's config files live under their own names; Debian's SDL2_image version file is broken,
# so no version is asked of it.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(X11 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibArchive REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale)
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
pkg_check_modules(SSH2 REQUIRED IMPORTED_TARGET libssh2)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo glib-2.0 gobject-2.0)

if(TARVIK_TESTS AND NOT TARVIK_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TARVIK_BENCH AND NOT TARVIK_FUZZ)
  find_package(benchmark REQUIRED)
  # The GLB import benchmark compares against tinygltf.
  find_package(TinyGLTF CONFIG REQUIRED)
  # Debian ships meshoptimizer's CMake package (no pkg-config file); only the LOD bench links it.
  find_package(meshoptimizer CONFIG REQUIRED)
endif()
