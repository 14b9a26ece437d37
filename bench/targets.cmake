# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_glb_import_bench tarvik_mesh tarvik_glb_builder TinyGLTF::TinyGLTF)
