# The libraries each benchmark links: set(TARVIK_BENCH_LIBS_<name> ...).
set(TARVIK_BENCH_LIBS_atomic_write_bench tarvik_services)
set(TARVIK_BENCH_LIBS_rend_batch_bench tarvik_shell tarvik_test_support)
set(TARVIK_BENCH_LIBS_asset_scan_bench tarvik_assets tarvik_glb_builder)
set(TARVIK_BENCH_LIBS_glb_import_bench tarvik_mesh tarvik_glb_builder TinyGLTF::TinyGLTF)
set(TARVIK_BENCH_LIBS_lod_simplify_bench tarvik_assets tarvik_mesh meshoptimizer::meshoptimizer)
set(TARVIK_BENCH_LIBS_immediate_batch_bench tarvik_gfx tarvik_test_support)
set(TARVIK_BENCH_LIBS_lod_generate_bench tarvik_assets tarvik_mesh tarvik_glb_builder)
set(TARVIK_BENCH_LIBS_mesh_splitter_ui_bench tarvik_mesh_splitter_ui tarvik_test_support)
set(TARVIK_BENCH_LIBS_text_bench tarvik_text tarvik_test_support)
set_source_files_properties(text_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARVIK_BUILD_ASSETS_DIR=\"${TARVIK_BUILD_ASSETS_DIR}\"")
set(TARVIK_BENCH_LIBS_obj_parse_bench tarvik_mesh)
set(TARVIK_BENCH_LIBS_asset_filter_bench tarvik_asset_library_app)
set(TARVIK_BENCH_LIBS_svg_bench tarvik_widgets PkgConfig::RSVG)
set(TARVIK_BENCH_LIBS_transfer_progress_bench tarvik_commander)
set(TARVIK_BENCH_LIBS_waveform_bench tarvik_deck)
set(TARVIK_BENCH_LIBS_linechart_bench tarvik_widgets tarvik_test_support)
set(TARVIK_BENCH_LIBS_pane_listing_bench tarvik_commander)
# Dear ImGui is the table and tree benchmarks' yardstick only; nothing else links it.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(TARVIK_BENCH_LIBS_table_bench tarvik_widget_test_support PkgConfig::IMGUI)
set_source_files_properties(table_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARVIK_BUILD_ASSETS_DIR=\"${TARVIK_BUILD_ASSETS_DIR}\"")
set(TARVIK_BENCH_LIBS_tree_bench tarvik_widget_test_support PkgConfig::IMGUI)
set_source_files_properties(tree_bench.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARVIK_BUILD_ASSETS_DIR=\"${TARVIK_BUILD_ASSETS_DIR}\"")
