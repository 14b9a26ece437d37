# The libraries each fuzz target links: set(TARVIK_FUZZ_LIBS_<name> ...).
set(TARVIK_FUZZ_LIBS_json_atomic_write tarvik_services)
set(TARVIK_FUZZ_LIBS_asset_settings_fuzz tarvik_assets)
set(TARVIK_FUZZ_LIBS_app_paths_cli tarvik_services)
set(TARVIK_FUZZ_LIBS_keybindings tarvik_services)
set(TARVIK_FUZZ_LIBS_image_decode tarvik_gfx)
set(TARVIK_FUZZ_LIBS_ttf_utf8 tarvik_text)
