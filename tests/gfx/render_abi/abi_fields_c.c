/* The header compiled as C: offsets and sizes as a C compiler lays them out. */
#include "tarvik/sdk/render_abi.h"

const size_t tvk_c_entry_offsets[] = {
#define TVK_ENTRY(name) offsetof(TVK_RenderAPI_v1, name),
#include "abi_fields.inc"
#undef TVK_ENTRY
};

const size_t tvk_c_struct_sizes[] = {
#define TVK_STRUCT(type, size) sizeof(type),
#include "abi_fields.inc"
#undef TVK_STRUCT
};

const size_t tvk_c_table_size = sizeof(TVK_RenderAPI_v1);
