/*
 * Tarvik render plug-in interface, ABI 1.4.
 *
 * A plug-in receives a filled TVK_RenderAPI_v1 table and a device handle from its host and
 * reaches the desktop's OpenGL 4.5 context only through the table's entries. This header is
 * plain C: fixed-layout structures (natural alignment, little-endian), 32-bit enumerations,
 * 64-bit handles and the table of function pointers. The layout is the contract with every
 * plug-in and is pinned by the static assertions at the end.
 *
 * Entries run on the thread that owns the GL context, never throw and report failures only
 * through TVK_Result (entries without a result silently ignore bad input). Descriptors begin
 * with struct_size, the number of bytes the caller filled.
 */
#ifndef TARVIK_SDK_RENDER_ABI_H
#define TARVIK_SDK_RENDER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A major number marks layouts that plug-ins cannot mix. The table repeats both numbers in
   abi_major and abi_minor, so a plug-in can compare what it was built against with what its host
   filled in. These macros and the values noted beside those two fields have to change together. */
#define TVK_RENDER_ABI_MAJOR 1
#define TVK_RENDER_ABI_MINOR 4

/* ---- Handles: 0 is never issued ------------------------------------------------------- */
/* Device: slot in bits 0-31, the slot's generation in bits 32-63.
 * Resources: type in bits 56-63, generation mod 2^24 in bits 32-55, slot in bits 0-31.
 * Render passes: a process-wide counter. */
typedef uint64_t TVK_DeviceHandle;
/* All handle types are the same uint64_t, so the compiler accepts a texture handle where a buffer
   handle is expected. A mix-up can only be noticed at run time, from the type bits packed into the
   handle. As an example of the packing, generation 3 and slot 5 give 0x00000003 in bits 32-55 and
   0x00000005 in the low half, so a reused slot yields a different handle and a stale one can be
   told apart. */
typedef uint64_t TVK_BufferHandle;
typedef uint64_t TVK_TextureHandle;
typedef uint64_t TVK_TextureViewHandle;
typedef uint64_t TVK_SamplerHandle;
typedef uint64_t TVK_ShaderHandle;
typedef uint64_t TVK_PipelineHandle;
typedef uint64_t TVK_BindGroupLayoutHandle;
typedef uint64_t TVK_BindGroupHandle;
typedef uint64_t TVK_RenderTargetHandle;
typedef uint64_t TVK_QuerySetHandle;
/* Encoders are obtained from begin_commands and spent by submit_commands. Entries that record work
   take this handle in place of the device. */
typedef uint64_t TVK_CommandEncoderHandle;
typedef uint64_t TVK_RenderPassHandle;
typedef uint64_t TVK_FontHandle;

/* ---- Result codes --------------------------------------------------------------------- */
typedef uint32_t TVK_Result;
/* The values cross a binary boundary, so an existing code must keep its number and a new one needs
   an unused number. The enum is anonymous and the typedef is uint32_t because C leaves the size of
   an enum type to the compiler, while a uint32_t field or return value has one fixed width. The
   other enumerations here follow the same pattern. */
enum {
    TVK_RESULT_OK = 0,
    TVK_RESULT_ERROR_INVALID_ARGUMENT = 1,
    TVK_RESULT_ERROR_INVALID_HANDLE = 2,
    TVK_RESULT_ERROR_WRONG_OWNER = 3,
    TVK_RESULT_ERROR_OUT_OF_MEMORY = 4,
    TVK_RESULT_ERROR_UNSUPPORTED = 5,
    TVK_RESULT_ERROR_SHADER_COMPILE = 6,
    TVK_RESULT_ERROR_PIPELINE_CREATION = 7,
    TVK_RESULT_ERROR_INVALID_STATE = 8,
    TVK_RESULT_ERROR_DEVICE_LOST = 9,
    TVK_RESULT_ERROR_BUFFER_FULL = 10,
    TVK_RESULT_ERROR_FORMAT_MISMATCH = 11,
    TVK_RESULT_ERROR_RESOURCE_EXHAUSTED = 12,
    TVK_RESULT_ERROR_TIMEOUT = 13,
    TVK_RESULT_ERROR_INTERNAL_ERROR = 14
};

/* ---- Enumerations (all 32-bit; bit sets combine) --------------------------------------- */
typedef uint32_t TVK_ObjectType;
/* Tells set_debug_name which kind of object its untyped 64-bit handle refers to. Devices,
   encoders, render passes and fonts have no value here, so they cannot be named through that
   entry. */
enum {
    TVK_OBJECT_BUFFER = 0,
    TVK_OBJECT_TEXTURE = 1,
    TVK_OBJECT_TEXTURE_VIEW = 2,
    TVK_OBJECT_SAMPLER = 3,
    TVK_OBJECT_SHADER = 4,
    TVK_OBJECT_PIPELINE = 5,
    TVK_OBJECT_BIND_GROUP = 6,
    TVK_OBJECT_BIND_GROUP_LAYOUT = 7,
    TVK_OBJECT_RENDER_TARGET = 8,
    TVK_OBJECT_QUERY_SET = 9
};

/* Each use is a separate power of two so that uses can be added with a bitwise or: a vertex buffer
   that is also a copy destination is 1 | 64 = 65. Any new use needs the next free bit, 256, and
   not the next integer. */
typedef uint32_t TVK_BufferUsage; /* bit set */
enum {
    TVK_BUFFER_VERTEX = 1,
    TVK_BUFFER_INDEX = 2,
    TVK_BUFFER_UNIFORM = 4,
    TVK_BUFFER_STORAGE = 8,
    TVK_BUFFER_INDIRECT = 16,
    TVK_BUFFER_TRANSFER_SRC = 32,
    TVK_BUFFER_TRANSFER_DST = 64,
    TVK_BUFFER_READBACK = 128
};

/* These bits are numbered independently of TVK_BufferUsage: 16 is TRANSFER_SRC here but INDIRECT
   there. Both typedefs are uint32_t, so the compiler does not catch a constant taken from the
   wrong set. */
typedef uint32_t TVK_TextureUsage; /* bit set */
enum {
    TVK_TEXTURE_SAMPLED = 1,
    TVK_TEXTURE_RENDER_TARGET = 2,
    TVK_TEXTURE_DEPTH_STENCIL = 4,
    TVK_TEXTURE_STORAGE = 8,
    TVK_TEXTURE_TRANSFER_SRC = 16,
    TVK_TEXTURE_TRANSFER_DST = 32
};

typedef uint32_t TVK_MemoryFlags; /* bit set */
enum {
    TVK_MEMORY_HOST_VISIBLE = 1,
    TVK_MEMORY_HOST_COHERENT = 2,
    TVK_MEMORY_DEVICE_LOCAL = 4
};

/* Used both as a single choice and as a set. TVK_ShaderDesc.stage names one stage, while the
   stages of a layout entry and the push constant stages may combine several, such as 1 | 2 = 3 for
   vertex and fragment. */
typedef uint32_t TVK_ShaderStage; /* bit set */
enum {
    TVK_SHADER_VERTEX = 1,
    TVK_SHADER_FRAGMENT = 2,
    TVK_SHADER_GEOMETRY = 4,
    TVK_SHADER_TESS_CONTROL = 8,
    TVK_SHADER_TESS_EVALUATION = 16,
    TVK_SHADER_COMPUTE = 32
};

typedef uint32_t TVK_ShaderLanguage;
enum { TVK_SHADER_LANGUAGE_GLSL = 1 };

/* Numbering starts at 1, so a zero-filled attribute does not name a format by accident. The value
   is an identifier and not a size: FLOAT3 is 3 but takes 12 bytes, and UNORM8x4 is 13 but takes 4.
   The normalized formats reach the shader as floats, with a byte of 255 read as 1.0 for UNORM and
   127 read as 1.0 for SNORM. */
typedef uint32_t TVK_VertexFormat;
enum {
    TVK_VERTEX_FORMAT_FLOAT = 1,
    TVK_VERTEX_FORMAT_FLOAT2 = 2,
    TVK_VERTEX_FORMAT_FLOAT3 = 3,
    TVK_VERTEX_FORMAT_FLOAT4 = 4,
    TVK_VERTEX_FORMAT_INT = 5,
    TVK_VERTEX_FORMAT_INT2 = 6,
    TVK_VERTEX_FORMAT_INT3 = 7,
    TVK_VERTEX_FORMAT_INT4 = 8,
    TVK_VERTEX_FORMAT_UINT = 9,
    TVK_VERTEX_FORMAT_UINT2 = 10,
    TVK_VERTEX_FORMAT_UINT3 = 11,
    TVK_VERTEX_FORMAT_UINT4 = 12,
    TVK_VERTEX_FORMAT_UNORM8x4 = 13,
    TVK_VERTEX_FORMAT_SNORM8x4 = 14
};

typedef uint32_t TVK_VertexStepMode;
/* With VERTEX the attribute advances for each vertex; with INSTANCE it stays the same for all
   vertices of an instance and advances with the next one. */
enum { TVK_VERTEX_STEP_VERTEX = 0, TVK_VERTEX_STEP_INSTANCE = 1 };

typedef uint32_t TVK_LoadOp;
/* LOAD keeps what the attachment already holds, CLEAR fills it with the clear value, and DONT_CARE
   leaves the starting contents undefined, so it fits only when the pass overwrites every pixel it
   later uses. Zero is LOAD, and zero is STORE below, so a zero-filled attachment preserves its
   contents. */
enum { TVK_LOAD_OP_LOAD = 0, TVK_LOAD_OP_CLEAR = 1, TVK_LOAD_OP_DONT_CARE = 2 };

typedef uint32_t TVK_StoreOp;
enum { TVK_STORE_OP_STORE = 0, TVK_STORE_OP_DISCARD = 1 };

/* ALL is the four channel bits together, 1 | 2 | 4 | 8 = 15. A zero mask selects no channel. */
typedef uint32_t TVK_ColorWriteMask; /* bit set */
enum {
    TVK_COLOR_WRITE_R = 1,
    TVK_COLOR_WRITE_G = 2,
    TVK_COLOR_WRITE_B = 4,
    TVK_COLOR_WRITE_A = 8,
    TVK_COLOR_WRITE_ALL = 15
};

typedef uint32_t TVK_QueryType;
enum { TVK_QUERY_TIMESTAMP = 0, TVK_QUERY_OCCLUSION = 1, TVK_QUERY_PIPELINE_STATISTICS = 2 };

typedef uint32_t TVK_FontStyle;
enum { TVK_FONT_STYLE_NORMAL = 0, TVK_FONT_STYLE_BOLD = 1, TVK_FONT_STYLE_ITALIC = 2 };

typedef uint32_t TVK_BindingType;
enum {
    TVK_BINDING_UNIFORM_BUFFER = 0,
    TVK_BINDING_STORAGE_BUFFER = 1,
    TVK_BINDING_SAMPLED_TEXTURE = 2,
    TVK_BINDING_STORAGE_TEXTURE = 3,
    TVK_BINDING_SAMPLER = 4
};

/* Values are not grouped so that a range test could separate colour from depth: the depth formats
   are 10 to 14, and the integer colour formats 15 to 17 come after them. Only 13 and 14 also carry
   stencil. Code that classifies formats should list them explicitly. */
typedef uint32_t TVK_TextureFormat;
enum {
    TVK_TEXTURE_FORMAT_UNDEFINED = 0,
    TVK_TEXTURE_FORMAT_R8_UNORM = 1,
    TVK_TEXTURE_FORMAT_RG8_UNORM = 2,
    TVK_TEXTURE_FORMAT_RGBA8_UNORM = 3,
    TVK_TEXTURE_FORMAT_RGBA8_SRGB = 4,
    TVK_TEXTURE_FORMAT_R16_FLOAT = 5,
    TVK_TEXTURE_FORMAT_RG16_FLOAT = 6,
    TVK_TEXTURE_FORMAT_RGBA16_FLOAT = 7,
    TVK_TEXTURE_FORMAT_R32_FLOAT = 8,
    TVK_TEXTURE_FORMAT_RGBA32_FLOAT = 9,
    TVK_TEXTURE_FORMAT_D16_UNORM = 10,
    TVK_TEXTURE_FORMAT_D24_UNORM = 11,
    TVK_TEXTURE_FORMAT_D32_FLOAT = 12,
    TVK_TEXTURE_FORMAT_D24_UNORM_S8_UINT = 13,
    TVK_TEXTURE_FORMAT_D32_FLOAT_S8_UINT = 14,
    TVK_TEXTURE_FORMAT_R8_UINT = 15,
    TVK_TEXTURE_FORMAT_R16_UINT = 16,
    TVK_TEXTURE_FORMAT_R32_UINT = 17
};

typedef uint32_t TVK_PrimitiveTopology;
enum {
    TVK_PRIMITIVE_TOPOLOGY_POINT_LIST = 0,
    TVK_PRIMITIVE_TOPOLOGY_LINE_LIST = 1,
    TVK_PRIMITIVE_TOPOLOGY_LINE_STRIP = 2,
    TVK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST = 3,
    TVK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP = 4
};

/* The numbers can be read as three bits: less is 1, equal is 2, greater is 4. LESS_EQUAL is
   therefore 1 | 2 = 3, NOT_EQUAL is 1 | 4 = 5 and ALWAYS is 7. Zero is NEVER, so a depth state
   that is enabled but otherwise left at zero asks for a test that no fragment passes. */
typedef uint32_t TVK_CompareFunction;
enum {
    TVK_COMPARE_NEVER = 0,
    TVK_COMPARE_LESS = 1,
    TVK_COMPARE_EQUAL = 2,
    TVK_COMPARE_LESS_EQUAL = 3,
    TVK_COMPARE_GREATER = 4,
    TVK_COMPARE_NOT_EQUAL = 5,
    TVK_COMPARE_GREATER_EQUAL = 6,
    TVK_COMPARE_ALWAYS = 7
};

/* A factor scales the source or destination colour before the two are combined. With SRC_ALPHA for
   the source, ONE_MINUS_SRC_ALPHA for the destination and ADD, a source alpha of 0.25 gives 0.25 *
   source + 0.75 * destination, the usual transparency. */
typedef uint32_t TVK_BlendFactor;
enum {
    TVK_BLEND_ZERO = 0,
    TVK_BLEND_ONE = 1,
    TVK_BLEND_SRC_ALPHA = 2,
    TVK_BLEND_ONE_MINUS_SRC_ALPHA = 3,
    TVK_BLEND_DST_ALPHA = 4,
    TVK_BLEND_ONE_MINUS_DST_ALPHA = 5,
    TVK_BLEND_SRC_COLOR = 6,
    TVK_BLEND_ONE_MINUS_SRC_COLOR = 7,
    TVK_BLEND_DST_COLOR = 8,
    TVK_BLEND_ONE_MINUS_DST_COLOR = 9,
    TVK_BLEND_CONSTANT_ALPHA = 10,
    TVK_BLEND_ONE_MINUS_CONSTANT_ALPHA = 11
};

/* SUBTRACT is source minus destination and REVERSE_SUBTRACT is destination minus source. In
   OpenGL, MIN and MAX compare the unscaled colours, so the blend factors have no effect with them. */
typedef uint32_t TVK_BlendOperation;
enum {
    TVK_BLEND_OP_ADD = 0,
    TVK_BLEND_OP_SUBTRACT = 1,
    TVK_BLEND_OP_REVERSE_SUBTRACT = 2,
    TVK_BLEND_OP_MIN = 3,
    TVK_BLEND_OP_MAX = 4
};

typedef uint32_t TVK_CullMode;
enum { TVK_CULL_NONE = 0, TVK_CULL_FRONT = 1, TVK_CULL_BACK = 2 };

typedef uint32_t TVK_FrontFace;
/* Front face decides which winding counts as front, and only then can the cull mode say which side
   is dropped. Changing one without the other flips the visible side of every closed mesh. */
enum { TVK_FRONT_FACE_CCW = 0, TVK_FRONT_FACE_CW = 1 };

typedef uint32_t TVK_FillMode;
enum { TVK_FILL_SOLID = 0, TVK_FILL_WIREFRAME = 1, TVK_FILL_POINT = 2 };

typedef uint32_t TVK_FilterMode;
enum { TVK_FILTER_NEAREST = 0, TVK_FILTER_LINEAR = 1 };

typedef uint32_t TVK_MipmapFilterMode;
enum { TVK_MIPMAP_FILTER_NEAREST = 0, TVK_MIPMAP_FILTER_LINEAR = 1 };

typedef uint32_t TVK_AddressMode;
/* For a coordinate of 1.25, REPEAT samples at 0.25, MIRRORED_REPEAT samples at 0.75 and
   CLAMP_TO_EDGE samples the last texel. CLAMP_TO_BORDER uses the border colour instead. */
enum {
    TVK_ADDRESS_REPEAT = 0,
    TVK_ADDRESS_CLAMP_TO_EDGE = 1,
    TVK_ADDRESS_MIRRORED_REPEAT = 2,
    TVK_ADDRESS_CLAMP_TO_BORDER = 3
};

/* ---- Structures ----------------------------------------------------------------------- */
typedef struct TVK_RenderCapabilities {
    /* The supports_ members below are 32-bit flags and not bool, which keeps each one the same
       width in C and C++. */
    uint32_t struct_size;
    uint32_t max_texture_size;
    uint32_t max_3d_texture_size;
    uint32_t max_cube_texture_size;
    uint32_t max_array_layers;
    uint32_t max_color_attachments;
    uint32_t max_samples;
    uint32_t max_anisotropy;
    uint32_t supports_compute;
    uint32_t supports_geometry_shader;
    uint32_t supports_tessellation;
    uint32_t supports_indirect_draw;
    uint32_t supports_multi_draw_indirect;
    uint32_t supports_storage_buffers;
    uint32_t supports_timer_queries;
    uint32_t supports_texture_compression_bc;
    uint32_t max_uniform_buffer_bindings;
    uint32_t max_uniform_buffer_size;
    uint32_t max_vertex_attributes;
    uint32_t max_vertex_buffers;
    /* Brings the twenty 4-byte members, 80 bytes, to the pinned size of 96. */
    uint32_t _pad[4];
} TVK_RenderCapabilities;

typedef struct TVK_BufferDesc {
    uint32_t struct_size;
    /* Fills the gap the compiler would otherwise insert before the 8-byte size, which natural
       alignment puts at offset 8. Naming the gap keeps the layout visible in the source, and the
       other _pad0 members after a struct_size do the same. */
    uint32_t _pad0;
    uint64_t size;
    TVK_BufferUsage usage;
    TVK_MemoryFlags memory_flags;
} TVK_BufferDesc;

typedef struct TVK_TextureDesc {
    uint32_t struct_size;
    uint32_t width;
    uint32_t height;
    /* One field serves two meanings, the depth of a 3D texture or the number of array layers, so a
       single descriptor cannot state both. */
    uint32_t depth_or_layers;
    uint32_t mip_levels;
    uint32_t sample_count;
    TVK_TextureFormat format;
    TVK_TextureUsage usage;
} TVK_TextureDesc;

typedef struct TVK_SamplerDesc {
    uint32_t struct_size;
    TVK_FilterMode mag_filter;
    TVK_FilterMode min_filter;
    TVK_MipmapFilterMode mipmap_filter;
    TVK_AddressMode address_u;
    TVK_AddressMode address_v;
    TVK_AddressMode address_w;
    float lod_min_clamp;
    float lod_max_clamp;
    float max_anisotropy;
    TVK_CompareFunction compare;
} TVK_SamplerDesc;

typedef struct TVK_ShaderDesc {
    uint32_t struct_size;
    TVK_ShaderStage stage; /* exactly one stage bit */
    TVK_ShaderLanguage language;
    uint32_t _pad0;
    /* The length is carried in code_size because the text may lack a terminator. Code that treats
       this pointer as a C string could read past its end. */
    const char* code; /* code_size bytes, no terminator needed */
    uint64_t code_size;
    const char* entry_point; /* unused: GLSL always starts at main */
    uint32_t entry_point_length;
    uint32_t _pad1;
} TVK_ShaderDesc;

/* Entries are passed as an array and have no struct_size, so their size is also the array stride:
   entry 3 starts at byte 3 * 20 = 60. Adding a member would move every entry after the first for a
   plug-in built earlier. The same holds for the bind group entries, vertex layouts, vertex
   attributes and colour attachments. */
typedef struct TVK_BindGroupLayoutEntry {
    uint32_t binding; /* the GL binding point */
    TVK_BindingType type;
    TVK_ShaderStage stages;
    uint32_t texture_sample_type;
    uint32_t _pad;
} TVK_BindGroupLayoutEntry;

typedef struct TVK_BindGroupLayoutDesc {
    uint32_t struct_size;
    uint32_t _pad0;
    const TVK_BindGroupLayoutEntry* entries;
    uint32_t entry_count;
    uint32_t _pad1;
} TVK_BindGroupLayoutDesc;

/* One shape covers every binding type: the type given for the same binding number in the layout
   tells whether buffer, texture_view or sampler is meant. */
typedef struct TVK_BindGroupEntry {
    uint32_t binding;
    uint32_t _pad0;
    TVK_BufferHandle buffer;
    /* Offset and size are in bytes. In a 256-byte buffer, an offset of 64 with a size of 0 binds
       the remaining 192 bytes. */
    uint64_t buffer_offset;
    uint64_t buffer_size; /* 0: the rest of the buffer */
    TVK_TextureViewHandle texture_view;
    TVK_SamplerHandle sampler;
} TVK_BindGroupEntry;

typedef struct TVK_BindGroupDesc {
    uint32_t struct_size;
    uint32_t _pad0;
    TVK_BindGroupLayoutHandle layout;
    const TVK_BindGroupEntry* entries;
    uint32_t entry_count;
    uint32_t _pad1;
} TVK_BindGroupDesc;

typedef struct TVK_RenderTargetDesc {
    uint32_t struct_size;
    uint32_t width;
    uint32_t height;
    TVK_TextureFormat color_format; /* UNDEFINED: no colour */
    TVK_TextureFormat depth_format; /* UNDEFINED: no depth */
    uint32_t sample_count;
} TVK_RenderTargetDesc;

typedef struct TVK_VertexAttribute {
    uint32_t location;
    TVK_VertexFormat format;
    uint32_t offset;
} TVK_VertexAttribute;

/* Describes how one buffer is cut into vertices. With a FLOAT3 position at offset 0 and a UNORM8x4
   colour at offset 12, the stride is 16, and the colour of vertex 5 lies at byte 5 * 16 + 12 = 92.
   The attributes pointer refers to attribute_count elements. */
typedef struct TVK_VertexBufferLayout {
    uint32_t stride;
    TVK_VertexStepMode step_mode;
    const TVK_VertexAttribute* attributes;
    uint32_t attribute_count;
    uint32_t _pad;
} TVK_VertexBufferLayout;

typedef struct TVK_RasterState {
    uint32_t struct_size;
    TVK_CullMode cull_mode;
    TVK_FrontFace front_face;
    TVK_FillMode fill_mode;
    float depth_bias_constant;
    float depth_bias_slope;
    float depth_bias_clamp;
    /* A byte and not bool, so the width does not depend on the language; the three named bytes
       after it complete the 32-byte structure. */
    uint8_t depth_bias_enabled;
    uint8_t _pad[3];
} TVK_RasterState;

/* The two flags occupy bytes 4 and 5, so the compiler leaves bytes 6 and 7 unused and puts compare
   at 8. The trailing _pad sits at 12, and three more unused bytes round the size up to 16.
   Reordering these members or dropping _pad would alter the layout pinned below. */
typedef struct TVK_DepthState {
    uint32_t struct_size;
    uint8_t enabled;
    uint8_t write_enabled;
    TVK_CompareFunction compare;
    uint8_t _pad;
} TVK_DepthState;

typedef struct TVK_StencilFaceState {
    TVK_CompareFunction compare;
    uint32_t fail_op;
    uint32_t depth_fail_op;
    uint32_t pass_op;
} TVK_StencilFaceState;

typedef struct TVK_StencilState {
    uint32_t struct_size;
    uint8_t enabled;
    uint8_t _pad[3];
    uint32_t read_mask;
    uint32_t write_mask;
    /* The reference value, like both masks, is shared by the front and back faces; only the
       comparison and the operations differ between them. */
    uint32_t reference;
    TVK_StencilFaceState front;
    TVK_StencilFaceState back;
} TVK_StencilState;

/* Zero-filling does not give a neutral blend: both factors become ZERO and the write mask selects
   no channel. Callers that set only enabled still have to choose the factors and the mask. */
typedef struct TVK_BlendState {
    uint32_t struct_size;
    uint8_t enabled;
    uint8_t _pad[3];
    TVK_BlendFactor src_color;
    TVK_BlendFactor dst_color;
    TVK_BlendOperation color_op;
    TVK_BlendFactor src_alpha;
    TVK_BlendFactor dst_alpha;
    TVK_BlendOperation alpha_op;
    TVK_ColorWriteMask color_write_mask;
} TVK_BlendState;

/* The state pointers refer to separate structures, each with its own struct_size, and a null
   pointer stands for a state the caller does not specify. The counted arrays are vertex_layouts
   with vertex_layout_count and bind_group_layouts with bind_group_layout_count. */
typedef struct TVK_GraphicsPipelineDesc {
    uint32_t struct_size;
    uint32_t _pad0;
    TVK_ShaderHandle vertex_shader;
    TVK_ShaderHandle fragment_shader;
    const TVK_VertexBufferLayout* vertex_layouts;
    uint32_t vertex_layout_count;
    TVK_PrimitiveTopology topology;
    const TVK_RasterState* raster;   /* null allowed */
    const TVK_DepthState* depth;     /* null allowed */
    const TVK_StencilState* stencil; /* null allowed */
    const TVK_BlendState* blend;     /* null allowed */
    TVK_TextureFormat color_format;
    TVK_TextureFormat depth_format;
    uint32_t sample_count;
    uint32_t dynamic_state_flags;
    const TVK_BindGroupLayoutHandle* bind_group_layouts;
    uint32_t bind_group_layout_count;
    /* Size in bytes of the push constant range. A later render_pass_push_constants with offset 16
       and size 32 touches bytes 16 to 47, so it needs at least 48 here. */
    uint32_t push_constant_size;
    TVK_ShaderStage push_constant_stages;
    uint32_t _pad1;
} TVK_GraphicsPipelineDesc;

typedef struct TVK_Color {
    float r, g, b, a;
} TVK_Color;

typedef struct TVK_RenderPassColorAttachment {
    /* Because 0 has this meaning, a view handle that was never obtained is not an error here: the
       pass would draw to the default framebuffer instead of the intended texture. */
    TVK_TextureViewHandle view; /* 0: the default framebuffer */
    TVK_LoadOp load_op;
    TVK_StoreOp store_op;
    TVK_Color clear_color;
} TVK_RenderPassColorAttachment;

/* Depth and stencil have their own load and store operations, since a combined format holds both
   and a pass may clear one while keeping the other. Each clear value matters only when its load
   operation is CLEAR. */
typedef struct TVK_RenderPassDepthAttachment {
    TVK_TextureViewHandle view;
    TVK_LoadOp depth_load_op;
    TVK_StoreOp depth_store_op;
    float clear_depth;
    TVK_LoadOp stencil_load_op;
    TVK_StoreOp stencil_store_op;
    uint32_t clear_stencil;
} TVK_RenderPassDepthAttachment;

typedef struct TVK_RenderPassDesc {
    uint32_t struct_size;
    uint32_t _pad0;
    const TVK_RenderPassColorAttachment* color_attachments;
    uint32_t color_attachment_count;
    uint32_t _pad1;
    const TVK_RenderPassDepthAttachment* depth_attachment; /* null for none */
    int32_t render_x;
    int32_t render_y;
    uint32_t render_width;
    uint32_t render_height;
} TVK_RenderPassDesc;

typedef struct TVK_Viewport {
    float x, y, width, height, min_depth, max_depth;
} TVK_Viewport;

/* The origin is signed and the extent unsigned, so a rectangle may start left of or below zero but
   cannot have a negative size. */
typedef struct TVK_Rect {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
} TVK_Rect;

typedef struct TVK_ReadbackDesc {
    uint32_t struct_size;
    uint32_t _pad0;
    TVK_TextureHandle source_texture;
    uint32_t mip_level;
    uint32_t array_layer;
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
} TVK_ReadbackDesc;

typedef struct TVK_ReadbackResult {
    uint32_t struct_size;
    uint32_t width;
    uint32_t height;
    /* Use this to step from row to row instead of computing width times pixel size, as rows in
       mapped memory may be padded. */
    uint32_t row_pitch;
    /* Points at mapped memory tied to the readback request, so the pixels should be copied out
       before release_readback is called with that request's id. */
    const void* data; /* mapped pixels, read-only */
    uint64_t data_size;
} TVK_ReadbackResult;

typedef struct TVK_FontDesc {
    uint32_t struct_size;
    uint32_t pixel_size;
    TVK_FontStyle style;
    uint32_t _pad;
} TVK_FontDesc;

typedef struct TVK_GlyphInfo {
    uint32_t struct_size;
    float u0, v0, u1, v1;
    uint32_t width;
    uint32_t height;
    float advance_x;
    float offset_x;
    float offset_y;
} TVK_GlyphInfo;

/* ---- The function table --------------------------------------------------------------- */
typedef struct TVK_RenderAPI_v1 {
    /* The table is a 16-byte header followed by 60 function pointers of 8 bytes: 16 + 60 * 8 =
       496. Plug-ins find each entry by its offset, so inserting, removing or swapping entries
       would make an already built plug-in call a different function with the wrong arguments. New
       entries belong after the last one, together with new values for the size and minor version. */
    uint32_t struct_size; /* 496 */
    uint32_t abi_major;   /* 1 */
    uint32_t abi_minor;   /* 4 */
    /* Since the host leaves it alone, a plug-in must not read meaning into its value. */
    uint32_t _reserved;   /* never written by the host */

    TVK_Result (*get_capabilities)(TVK_DeviceHandle device, TVK_RenderCapabilities* out);
    TVK_Result (*create_buffer)(TVK_DeviceHandle device, const TVK_BufferDesc* desc, TVK_BufferHandle* out_handle);
    void (*destroy_buffer)(TVK_DeviceHandle device, TVK_BufferHandle buffer);
    TVK_Result (*write_buffer)(TVK_DeviceHandle device, TVK_BufferHandle buffer, uint64_t offset, const void* data,
                               uint64_t size);
    TVK_Result (*read_buffer)(TVK_DeviceHandle device, TVK_BufferHandle buffer, uint64_t offset, void* out_data,
                              uint64_t size);
    TVK_Result (*copy_buffer)(TVK_DeviceHandle device, TVK_BufferHandle src, uint64_t src_offset,
                              TVK_BufferHandle dst, uint64_t dst_offset, uint64_t size);
    TVK_Result (*create_texture)(TVK_DeviceHandle device, const TVK_TextureDesc* desc, TVK_TextureHandle* out_handle);
    void (*destroy_texture)(TVK_DeviceHandle device, TVK_TextureHandle texture);
    TVK_Result (*write_texture)(TVK_DeviceHandle device, TVK_TextureHandle texture, uint32_t mip_level,
                                uint32_t array_layer, uint32_t x, uint32_t y, uint32_t z, uint32_t width,
                                uint32_t height, uint32_t depth, const void* data, uint64_t data_size,
                                uint32_t row_pitch);
    TVK_Result (*generate_mipmaps)(TVK_DeviceHandle device, TVK_TextureHandle texture);
    TVK_Result (*create_texture_view)(TVK_DeviceHandle device, TVK_TextureHandle texture, uint32_t base_mip,
                                      uint32_t mip_count, uint32_t base_layer, uint32_t layer_count,
                                      TVK_TextureViewHandle* out_handle);
    void (*destroy_texture_view)(TVK_DeviceHandle device, TVK_TextureViewHandle view);
    TVK_Result (*create_sampler)(TVK_DeviceHandle device, const TVK_SamplerDesc* desc, TVK_SamplerHandle* out_handle);
    void (*destroy_sampler)(TVK_DeviceHandle device, TVK_SamplerHandle sampler);
    /* The result code says that compilation failed, while the caller-owned error_buffer, of
       error_buffer_size bytes, is for the message explaining why. The pipeline entry below uses
       the same three trailing parameters for its own errors. */
    TVK_Result (*create_shader)(TVK_DeviceHandle device, const TVK_ShaderDesc* desc, TVK_ShaderHandle* out_handle,
                                char* error_buffer, uint64_t error_buffer_size, uint64_t* out_error_length);
    void (*destroy_shader)(TVK_DeviceHandle device, TVK_ShaderHandle shader);
    TVK_Result (*create_graphics_pipeline)(TVK_DeviceHandle device, const TVK_GraphicsPipelineDesc* desc,
                                           TVK_PipelineHandle* out_handle, char* error_buffer,
                                           uint64_t error_buffer_size, uint64_t* out_error_length);
    void (*destroy_pipeline)(TVK_DeviceHandle device, TVK_PipelineHandle pipeline);
    TVK_Result (*create_bind_group_layout)(TVK_DeviceHandle device, const TVK_BindGroupLayoutDesc* desc,
                                           TVK_BindGroupLayoutHandle* out_handle);
    void (*destroy_bind_group_layout)(TVK_DeviceHandle device, TVK_BindGroupLayoutHandle layout);
    TVK_Result (*create_bind_group)(TVK_DeviceHandle device, const TVK_BindGroupDesc* desc,
                                    TVK_BindGroupHandle* out_handle);
    void (*destroy_bind_group)(TVK_DeviceHandle device, TVK_BindGroupHandle group);
    TVK_Result (*create_render_target)(TVK_DeviceHandle device, const TVK_RenderTargetDesc* desc,
                                       TVK_RenderTargetHandle* out_handle);
    void (*destroy_render_target)(TVK_DeviceHandle device, TVK_RenderTargetHandle target);
    /* Returns the view directly, so there is no result code to test. A zero must be checked for
       before the value goes into a colour attachment, where it would select the default
       framebuffer. */
    TVK_TextureViewHandle (*render_target_get_view)(TVK_DeviceHandle device, TVK_RenderTargetHandle target);
    TVK_Result (*render_target_get_depth_view)(TVK_DeviceHandle device, TVK_RenderTargetHandle target,
                                               TVK_TextureViewHandle* out_view);
    TVK_Result (*create_query_set)(TVK_DeviceHandle device, TVK_QueryType type, uint32_t count,
                                   TVK_QuerySetHandle* out_handle);
    void (*destroy_query_set)(TVK_DeviceHandle device, TVK_QuerySetHandle set);
    /* The count is in queries and data_size in bytes; with one 64-bit value per query, four
       queries need a 32-byte array. */
    TVK_Result (*query_set_get_results)(TVK_DeviceHandle device, TVK_QuerySetHandle set, uint32_t first,
                                        uint32_t count, uint64_t* out_data, uint64_t data_size);
    /* Starts the recording chain. The encoder obtained here is passed to begin_render_pass, the
       pass handle from there to the render_pass_ entries, then end_render_pass closes the pass and
       submit_commands finishes the encoder. Each step needs the handle from the one before, which
       fixes the order. */
    TVK_Result (*begin_commands)(TVK_DeviceHandle device, TVK_CommandEncoderHandle* out_encoder);
    TVK_Result (*submit_commands)(TVK_DeviceHandle device, TVK_CommandEncoderHandle encoder);
    TVK_Result (*begin_render_pass)(TVK_CommandEncoderHandle encoder_handle, const TVK_RenderPassDesc* desc,
                                    TVK_RenderPassHandle* out_pass);
    TVK_Result (*end_render_pass)(TVK_RenderPassHandle pass);
    void (*render_pass_set_pipeline)(TVK_RenderPassHandle pass, TVK_PipelineHandle pipeline);
    void (*render_pass_set_viewport)(TVK_RenderPassHandle pass, const TVK_Viewport* viewport);
    void (*render_pass_set_scissor)(TVK_RenderPassHandle pass, const TVK_Rect* rect);
    void (*render_pass_set_vertex_buffer)(TVK_RenderPassHandle pass, uint32_t slot, TVK_BufferHandle buffer,
                                          uint64_t offset);
    void (*render_pass_set_index_buffer)(TVK_RenderPassHandle pass, TVK_BufferHandle buffer, uint32_t format,
                                         uint64_t offset);
    /* The dynamic_offsets pointer refers to dynamic_offset_count values. */
    void (*render_pass_set_bind_group)(TVK_RenderPassHandle pass, uint32_t index, TVK_BindGroupHandle group,
                                       const uint32_t* dynamic_offsets, uint32_t dynamic_offset_count);
    void (*render_pass_push_constants)(TVK_RenderPassHandle pass, uint32_t stages, uint32_t offset, uint32_t size,
                                       const void* data);
    void (*render_pass_draw)(TVK_RenderPassHandle pass, uint32_t vertex_count, uint32_t instance_count,
                             uint32_t first_vertex, uint32_t first_instance);
    /* The signed vertex_offset is added to each index after it is read: index 3 with an offset of
       100 fetches vertex 103. This lets several meshes share one vertex buffer while their indices
       each start at 0. */
    void (*render_pass_draw_indexed)(TVK_RenderPassHandle pass, uint32_t index_count, uint32_t instance_count,
                                     uint32_t first_index, int32_t vertex_offset, uint32_t first_instance);
    /* The draw parameters come from the buffer and not from the call. In OpenGL a non-indexed
       record is four 32-bit values, 16 bytes, and an indexed one is five, 20 bytes, so the two
       entries cannot share records. */
    void (*render_pass_draw_indirect)(TVK_RenderPassHandle pass, TVK_BufferHandle indirect_buffer, uint64_t offset,
                                      uint32_t draw_count, uint32_t stride);
    void (*render_pass_draw_indexed_indirect)(TVK_RenderPassHandle pass, TVK_BufferHandle indirect_buffer,
                                              uint64_t offset, uint32_t draw_count, uint32_t stride);
    /* Reading back is split so that the caller need not wait for the GPU: this entry hands out a
       request id, poll_readback asks for the pixels by that id, and release_readback gives the
       request up. The id is a plain number and not one of the handle types. */
    TVK_Result (*request_readback)(TVK_DeviceHandle device, const TVK_ReadbackDesc* desc, uint64_t* out_request_id);
    TVK_Result (*poll_readback)(TVK_DeviceHandle device, uint64_t request_id, TVK_ReadbackResult* out_result);
    void (*release_readback)(TVK_DeviceHandle device, uint64_t request_id);
    /* The name comes without a length and therefore has to be null-terminated, unlike the label of
       push_debug_group, which has one. */
    void (*set_debug_name)(TVK_DeviceHandle device, TVK_ObjectType type, uint64_t handle, const char* name);
    void (*push_debug_group)(TVK_CommandEncoderHandle encoder, const char* label, uint32_t length);
    void (*pop_debug_group)(TVK_CommandEncoderHandle encoder);
    void (*insert_barrier)(TVK_CommandEncoderHandle encoder);
    TVK_Result (*create_font)(TVK_DeviceHandle device, const TVK_FontDesc* desc, TVK_FontHandle* out_handle);
    void (*destroy_font)(TVK_DeviceHandle device, TVK_FontHandle font);
    TVK_Result (*font_get_atlas_texture)(TVK_DeviceHandle device, TVK_FontHandle font, TVK_TextureHandle* out_texture);
    TVK_Result (*font_get_glyph)(TVK_DeviceHandle device, TVK_FontHandle font, uint32_t codepoint,
                                 TVK_GlyphInfo* out_glyph);
    TVK_Result (*font_get_line_height)(TVK_DeviceHandle device, TVK_FontHandle font, uint32_t* out_height);
    /* Timestamps are recorded through the encoder, whereas the occlusion entries below bracket
       draws inside a pass and so take a pass handle. */
    void (*query_set_write_timestamp)(TVK_CommandEncoderHandle encoder, TVK_QuerySetHandle set, uint32_t index);
    void (*render_pass_begin_occlusion_query)(TVK_RenderPassHandle pass, TVK_QuerySetHandle set, uint32_t index);
    void (*render_pass_end_occlusion_query)(TVK_RenderPassHandle pass);
    TVK_Result (*render_target_get_texture)(TVK_DeviceHandle device, TVK_RenderTargetHandle target,
                                            TVK_TextureHandle* out_texture);
} TVK_RenderAPI_v1;

/* ---- Layout pins ---------------------------------------------------------------------- */
#ifdef __cplusplus
#define TVK_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
/* C11 spells the check _Static_assert, while C++ has static_assert as a keyword. The macro lets
   the same pins run in both languages, so a plug-in in C and a host in C++ each verify the layout
   when they compile. */
#define TVK_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Comes first because the sizes below depend on it: with 4-byte pointers the table would be 16 +
   60 * 4 = 256 bytes. */
TVK_STATIC_ASSERT(sizeof(void*) == 8, "the render ABI is defined for 64-bit pointers");
TVK_STATIC_ASSERT(sizeof(TVK_RenderAPI_v1) == 496, "TVK_RenderAPI_v1 is 496 bytes");
TVK_STATIC_ASSERT(offsetof(TVK_RenderAPI_v1, get_capabilities) == 16, "first entry at 16");
TVK_STATIC_ASSERT(offsetof(TVK_RenderAPI_v1, create_buffer) == 24, "create_buffer at 24");
/* Entry 47 counting from zero, as 16 + 47 * 8 = 392. It guards the middle of the table, where the
   total size would not reveal a move. Two entries swapped between the pinned ones still pass, so
   their order has to be kept by hand. */
TVK_STATIC_ASSERT(offsetof(TVK_RenderAPI_v1, set_debug_name) == 392, "set_debug_name at 392");
TVK_STATIC_ASSERT(offsetof(TVK_RenderAPI_v1, render_target_get_texture) == 488, "last entry at 488");
TVK_STATIC_ASSERT(sizeof(TVK_RenderCapabilities) == 96, "TVK_RenderCapabilities");
TVK_STATIC_ASSERT(sizeof(TVK_BufferDesc) == 24, "TVK_BufferDesc");
/* A size check alone would miss members that trade places, so structures with mixed widths also
   have a member offset pinned. */
TVK_STATIC_ASSERT(offsetof(TVK_BufferDesc, size) == 8, "TVK_BufferDesc.size");
TVK_STATIC_ASSERT(sizeof(TVK_TextureDesc) == 32, "TVK_TextureDesc");
TVK_STATIC_ASSERT(sizeof(TVK_SamplerDesc) == 44, "TVK_SamplerDesc");
TVK_STATIC_ASSERT(sizeof(TVK_ShaderDesc) == 48, "TVK_ShaderDesc");
TVK_STATIC_ASSERT(offsetof(TVK_ShaderDesc, code) == 16, "TVK_ShaderDesc.code");
TVK_STATIC_ASSERT(offsetof(TVK_ShaderDesc, entry_point_length) == 40, "TVK_ShaderDesc.entry_point_length");
TVK_STATIC_ASSERT(sizeof(TVK_BindGroupLayoutEntry) == 20, "TVK_BindGroupLayoutEntry");
TVK_STATIC_ASSERT(sizeof(TVK_BindGroupLayoutDesc) == 24, "TVK_BindGroupLayoutDesc");
TVK_STATIC_ASSERT(sizeof(TVK_BindGroupEntry) == 48, "TVK_BindGroupEntry");
TVK_STATIC_ASSERT(sizeof(TVK_BindGroupDesc) == 32, "TVK_BindGroupDesc");
TVK_STATIC_ASSERT(offsetof(TVK_BindGroupDesc, entry_count) == 24, "TVK_BindGroupDesc.entry_count");
TVK_STATIC_ASSERT(sizeof(TVK_RenderTargetDesc) == 24, "TVK_RenderTargetDesc");
TVK_STATIC_ASSERT(sizeof(TVK_GraphicsPipelineDesc) == 112, "TVK_GraphicsPipelineDesc");
TVK_STATIC_ASSERT(offsetof(TVK_GraphicsPipelineDesc, push_constant_stages) == 104, "pipeline push_constant_stages");
TVK_STATIC_ASSERT(sizeof(TVK_VertexAttribute) == 12, "TVK_VertexAttribute");
TVK_STATIC_ASSERT(sizeof(TVK_VertexBufferLayout) == 24, "TVK_VertexBufferLayout");
TVK_STATIC_ASSERT(sizeof(TVK_RasterState) == 32, "TVK_RasterState");
TVK_STATIC_ASSERT(offsetof(TVK_RasterState, depth_bias_enabled) == 28, "TVK_RasterState.depth_bias_enabled");
TVK_STATIC_ASSERT(sizeof(TVK_DepthState) == 16, "TVK_DepthState");
/* Confirms the two unused bytes after the flags; packing the structure would put compare at 6. */
TVK_STATIC_ASSERT(offsetof(TVK_DepthState, compare) == 8, "TVK_DepthState.compare");
TVK_STATIC_ASSERT(sizeof(TVK_StencilFaceState) == 16, "TVK_StencilFaceState");
TVK_STATIC_ASSERT(sizeof(TVK_StencilState) == 52, "TVK_StencilState");
/* Five 4-byte units, 20 bytes, come before the front face, and its 16 bytes put the back face at
   36. */
TVK_STATIC_ASSERT(offsetof(TVK_StencilState, back) == 36, "TVK_StencilState.back");
TVK_STATIC_ASSERT(sizeof(TVK_BlendState) == 36, "TVK_BlendState");
TVK_STATIC_ASSERT(sizeof(TVK_RenderPassDesc) == 48, "TVK_RenderPassDesc");
TVK_STATIC_ASSERT(offsetof(TVK_RenderPassDesc, render_x) == 32, "TVK_RenderPassDesc.render_x");
TVK_STATIC_ASSERT(sizeof(TVK_RenderPassColorAttachment) == 32, "TVK_RenderPassColorAttachment");
TVK_STATIC_ASSERT(sizeof(TVK_RenderPassDepthAttachment) == 32, "TVK_RenderPassDepthAttachment");
TVK_STATIC_ASSERT(sizeof(TVK_Color) == 16, "TVK_Color");
TVK_STATIC_ASSERT(sizeof(TVK_Viewport) == 24, "TVK_Viewport");
TVK_STATIC_ASSERT(sizeof(TVK_Rect) == 16, "TVK_Rect");
TVK_STATIC_ASSERT(sizeof(TVK_ReadbackDesc) == 40, "TVK_ReadbackDesc");
TVK_STATIC_ASSERT(sizeof(TVK_ReadbackResult) == 32, "TVK_ReadbackResult");
TVK_STATIC_ASSERT(offsetof(TVK_ReadbackResult, data) == 16, "TVK_ReadbackResult.data");
TVK_STATIC_ASSERT(sizeof(TVK_FontDesc) == 16, "TVK_FontDesc");
/* Ten 4-byte members with no 8-byte one among them, so there is no padding to name. */
TVK_STATIC_ASSERT(sizeof(TVK_GlyphInfo) == 40, "TVK_GlyphInfo");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TARVIK_SDK_RENDER_ABI_H */
