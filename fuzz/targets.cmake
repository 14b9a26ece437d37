# The libraries each fuzz target links: set(TARVIK_FUZZ_LIBS_<name> ...).
set(TARVIK_FUZZ_LIBS_json_atomic_write tarvik_services)
set(TARVIK_FUZZ_LIBS_glb_load_fuzz tarvik_mesh)
