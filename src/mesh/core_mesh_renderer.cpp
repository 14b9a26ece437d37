// Shared lit mesh renderer.
//
// Sections, in order: [Shader sources], [Program helpers], [Program], [Setters], [Drawing],
// [Normal matrix]
#include "mesh/core_mesh_renderer.h"

#include "math/math3d.h"
#include "gfx/gl_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// ----
// [Shader sources]
// ----

const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aTangent;
layout(location = 4) in mat4 aInstanceModel;

uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uInstanced;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vTangent;

vec3 SafeNormalize(vec3 value, vec3 fallback)
{
    float l = dot(value, value);
    return l > 0.00000001 ? value * inversesqrt(l) : fallback;
}

void main()
{
    // The instance matrix acts first, in the model's own space.
    mat4 model = uInstanced ? uModel * aInstanceModel : uModel;
    vec4 worldPos = model * vec4(aPos, 1.0);
    vWorldPos = worldPos.xyz;
    // Instanced draws turn normals by the combined matrix itself (no per-instance inverse).
    vNormal = SafeNormalize(uInstanced ? mat3(model) * aNormal : uNormalMatrix * aNormal, vec3(0.0, 0.0, 1.0));
    vUV = aUV;
    vTangent = vec4(SafeNormalize(mat3(model) * aTangent.xyz, vec3(1.0, 0.0, 0.0)), aTangent.w);
    gl_Position = uProjection * uView * worldPos;
}
)";

// Shading runs in a fixed order: normal, view vector, base colour, alpha test, then one of three
// paths (flat colour, Blinn-Phong, or metallic-roughness with a small sky model). Emissive light
// is added in all three, but the tone map runs in the last one alone: a peak of 0.8 passes
// unchanged and a peak of 1.0 becomes about 0.926. A colour override replaces the textured diffuse
// colour, yet the texture's alpha can still scale the result. The light arrays hold MAX_LIGHTS
// elements while Init looks up MaxLights of them, so the two constants have to change together.
const char* const kFragmentSource = R"(#version 330 core
const int MAX_LIGHTS = 4;
const float PI = 3.14159265359;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vTangent;

uniform vec3 uLightDir[MAX_LIGHTS];
uniform vec3 uLightAmbient;
uniform vec3 uLightDiffuse[MAX_LIGHTS];
uniform vec3 uLightSpecular[MAX_LIGHTS];
uniform int uLightCount;
uniform bool uLightingEnabled;
uniform vec3 uEnvironmentTop;
uniform vec3 uEnvironmentHorizon;
uniform vec3 uEnvironmentBottom;
uniform float uEnvironmentIntensity;
uniform vec3 uEyePos;
uniform vec3 uMatAmbient;
uniform vec3 uMatDiffuse;
uniform vec3 uMatSpecular;
uniform float uMatShininess;
uniform sampler2D uDiffuseTex;
uniform sampler2D uMetallicRoughnessTex;
uniform sampler2D uNormalTex;
uniform sampler2D uOcclusionTex;
uniform sampler2D uEmissiveTex;
uniform bool uUseTexture;
uniform bool uUseMetallicRoughness;
uniform bool uUseNormalTexture;
uniform bool uUseTangentAttribute;
uniform bool uUseOcclusionTexture;
uniform bool uUseEmissiveTexture;
uniform bool uUsePBRMaterial;
uniform bool uUnlitMaterial;
uniform bool uUseBaseColorAlpha;
uniform bool uAlphaMask;
uniform bool uUseColorOverride;
uniform float uMetallicFactor;
uniform float uRoughnessFactor;
uniform float uNormalScale;
uniform float uOcclusionStrength;
uniform float uAlphaCutoff;
uniform float uOpacity;
uniform vec3 uEmissiveFactor;
uniform vec4 uColorOverride;

out vec4 FragColor;

vec3 SafeNormalize(vec3 value, vec3 fallback)
{
    float l = dot(value, value);
    return l > 0.00000001 ? value * inversesqrt(l) : fallback;
}

vec3 TangentFallback(vec3 n)
{
    return abs(n.y) < 0.9 ? SafeNormalize(cross(n, vec3(0.0, 1.0, 0.0)), vec3(1.0, 0.0, 0.0))
                          : SafeNormalize(cross(n, vec3(1.0, 0.0, 0.0)), vec3(0.0, 0.0, 1.0));
}

vec3 OrthonormalTangent(vec3 n, vec3 c)
{
    return SafeNormalize(c - n * dot(n, c), TangentFallback(n));
}

float DistributionGGX(vec3 N, vec3 H, float r)
{
    float a = r * r;
    float a2 = a * a;
    float h = max(dot(N, H), 0.0);
    float d = h * h * (a2 - 1.0) + 1.0;
    return a2 / max(PI * d * d, 0.0001);
}

float GeometrySchlickGGX(float c, float r)
{
    float k = (r + 1.0) * (r + 1.0) / 8.0;
    return c / max(c * (1.0 - k) + k, 0.0001);
}

float GeometrySmith(vec3 N, vec3 V, vec3 L, float r)
{
    return GeometrySchlickGGX(max(dot(N, V), 0.0), r) * GeometrySchlickGGX(max(dot(N, L), 0.0), r);
}

vec3 FresnelSchlick(float c, vec3 F0)
{
    return F0 + (1.0 - F0) * pow(1.0 - clamp(c, 0.0, 1.0), 5.0);
}

// A rough surface never keeps a mirror-white grazing reflection; the plain Schlick term
// tends to one at the silhouette and draws a white rim on coarse levels of detail.
vec3 FresnelSchlickRoughness(float c, vec3 F0, float r)
{
    vec3 grazing = max(vec3(1.0 - r), F0);
    return F0 + (grazing - F0) * pow(1.0 - clamp(c, 0.0, 1.0), 5.0);
}

// Ordinary values pass exactly; only the top fifth of the range is compressed, and scaling
// by the peak keeps the hue.
vec3 ToneMapStudioHighlight(vec3 c)
{
    c = max(c, vec3(0.0));
    float peak = max(c.r, max(c.g, c.b));
    const float shoulderStart = 0.80;
    if (peak <= shoulderStart)
        return c;
    float compressedPeak = shoulderStart + 0.20 * (1.0 - exp(-(peak - shoulderStart) / 0.20));
    return c * (compressedPeak / peak);
}

vec3 SampleStudioEnvironment(vec3 dir)
{
    float h = clamp(dir.y, -1.0, 1.0);
    if (h >= 0.0)
        return mix(uEnvironmentHorizon, uEnvironmentTop, smoothstep(0.0, 1.0, h));
    return mix(uEnvironmentBottom, uEnvironmentHorizon, smoothstep(-1.0, 0.0, h));
}

void main()
{
    // Double-sided materials keep the authored outward normal on back faces; light the
    // flipped one.
    vec3 N = SafeNormalize(vNormal, vec3(0.0, 0.0, 1.0));
    if (!gl_FrontFacing)
        N = -N;

    if (uUseNormalTexture) {
        vec3 m = texture(uNormalTex, vUV).xyz * 2.0 - 1.0;
        m.xy *= uNormalScale;
        if (uUseTangentAttribute) {
            vec3 T = OrthonormalTangent(N, vTangent.xyz);
            vec3 B = SafeNormalize(cross(N, T), TangentFallback(N));
            if (vTangent.w < 0.0)
                B = -B;
            N = SafeNormalize(T * m.x + B * m.y + N * m.z, N);
        } else {
            // No tangents: rebuild the frame from screen-space derivatives; degenerate UVs
            // keep the interpolated normal.
            vec3 dpdx = dFdx(vWorldPos);
            vec3 dpdy = dFdy(vWorldPos);
            vec2 duvdx = dFdx(vUV);
            vec2 duvdy = dFdy(vUV);
            float det = duvdx.x * duvdy.y - duvdx.y * duvdy.x;
            if (abs(det) > 0.000001) {
                vec3 T = OrthonormalTangent(N, (dpdx * duvdy.y - dpdy * duvdx.y) / det);
                vec3 B = SafeNormalize((-dpdx * duvdy.x + dpdy * duvdx.x) / det, TangentFallback(N));
                if (dot(cross(N, T), B) < 0.0)
                    B = -B;
                N = SafeNormalize(T * m.x + B * m.y + N * m.z, N);
            }
        }
    }

    vec3 V = SafeNormalize(uEyePos - vWorldPos, vec3(0.0, 0.0, 1.0));

    vec3 matDiffuse = uMatDiffuse;
    vec4 baseSample = vec4(1.0);
    if (uUseTexture) {
        baseSample = texture(uDiffuseTex, vUV);
        matDiffuse *= baseSample.rgb;
    }
    if (uUseColorOverride)
        matDiffuse = uColorOverride.rgb;

    vec3 emissive = uEmissiveFactor;
    if (uUseEmissiveTexture)
        emissive *= texture(uEmissiveTex, vUV).rgb;

    float alpha = (uUseColorOverride ? uColorOverride.a : 1.0) * uOpacity;
    if (uUseBaseColorAlpha && uUseTexture)
        alpha *= baseSample.a;
    if (uAlphaMask && alpha < uAlphaCutoff)
        discard;

    vec3 result = emissive;
    if (!uLightingEnabled || uUnlitMaterial) {
        result += matDiffuse;
    } else if (!uUsePBRMaterial) {
        result += uLightAmbient * uMatAmbient * matDiffuse;
        for (int i = 0; i < uLightCount && i < MAX_LIGHTS; ++i) {
            vec3 L = normalize(-uLightDir[i]);
            vec3 H = SafeNormalize(L + V, N);
            float diff = max(dot(N, L), 0.0);
            float spec = pow(max(dot(N, H), 0.0), uMatShininess);
            result += uLightDiffuse[i] * diff * matDiffuse + uLightSpecular[i] * spec * uMatSpecular;
        }
    } else {
        float metallic = clamp(uMetallicFactor, 0.0, 1.0);
        float roughness = clamp(uRoughnessFactor, 0.04, 1.0);
        if (uUseMetallicRoughness) {
            vec4 s = texture(uMetallicRoughnessTex, vUV);
            roughness = clamp(roughness * s.g, 0.04, 1.0);
            metallic = clamp(metallic * s.b, 0.0, 1.0);
        }
        // The floor keeps the BRDF denominator finite at one-pixel silhouettes.
        float NdotV = max(dot(N, V), 0.05);
        vec3 F0 = mix(vec3(0.04), matDiffuse, metallic);
        vec3 kD = (1.0 - FresnelSchlick(NdotV, F0)) * (1.0 - metallic);

        // A light's diffuse colour is its radiance; its specular colour is not used here.
        vec3 direct = vec3(0.0);
        for (int i = 0; i < uLightCount && i < MAX_LIGHTS; ++i) {
            vec3 L = normalize(-uLightDir[i]);
            vec3 H = SafeNormalize(V + L, N);
            float NdotL = max(dot(N, L), 0.0);
            if (NdotL <= 0.0)
                continue;
            vec3 specular = min(DistributionGGX(N, H, roughness) * GeometrySmith(N, V, L, roughness)
                                    * FresnelSchlick(max(dot(H, V), 0.0), F0) / max(4.0 * NdotV * NdotL, 0.001),
                                vec3(1.0));
            direct += (kD * matDiffuse / PI + specular) * uLightDiffuse[i] * NdotL;
        }

        float occlusion = 1.0;
        if (uUseOcclusionTexture)
            occlusion = mix(1.0, texture(uOcclusionTex, vUV).r, clamp(uOcclusionStrength, 0.0, 1.0));

        // A compact studio environment in place of a prefiltered map: keeps rough metals
        // from turning black between highlights.
        vec3 environment = SampleStudioEnvironment(reflect(-V, N));
        vec3 diffuseEnvironment = SampleStudioEnvironment(N);
        vec3 ambientDiffuse = kD * matDiffuse / PI * diffuseEnvironment * uEnvironmentIntensity;
        float reflectionBlur = mix(0.22, 1.0, 1.0 - roughness);
        vec3 ambientSpecular = environment * FresnelSchlickRoughness(max(NdotV, 0.20), F0, roughness)
                               * uEnvironmentIntensity * reflectionBlur;

        result += (direct + ambientDiffuse + ambientSpecular) * occlusion;
        result = ToneMapStudioHighlight(result);
    }

    FragColor = vec4(result, alpha);
}
)";

// ----
// [Program helpers]
// ----

using Location = std::int32_t CoreMeshRenderer::*;

// Pairs a uniform's GLSL name with the member that holds its location, so Init fills the members
// in two plain loops. A new scalar, vector, matrix or sampler uniform needs a row in one of the
// tables below, or its member is not filled.
struct NamedLocation
{
    // Has to match the spelling in the shader source exactly. A name the linked program does not
    // use yields location -1, which glUniform calls ignore without raising an error.
    const char* Name;
    // A pointer to member rather than an address, so the tables can be constant and serve any
    // renderer object.
    Location Member;
};

// Looked up before the per-light arrays, in member order.
constexpr NamedLocation kLeadingLocations[] = {
    {"uModel", &CoreMeshRenderer::LocModel},
    {"uView", &CoreMeshRenderer::LocView},
    {"uProjection", &CoreMeshRenderer::LocProjection},
    {"uNormalMatrix", &CoreMeshRenderer::LocNormalMatrix},
    {"uInstanced", &CoreMeshRenderer::LocInstanced},
};

// Looked up after the per-light arrays, in member order.
constexpr NamedLocation kTrailingLocations[] = {
    {"uLightAmbient", &CoreMeshRenderer::LocLightAmbient},
    {"uLightCount", &CoreMeshRenderer::LocLightCount},
    {"uLightingEnabled", &CoreMeshRenderer::LocLightingEnabled},
    {"uEnvironmentTop", &CoreMeshRenderer::LocEnvironmentTop},
    {"uEnvironmentHorizon", &CoreMeshRenderer::LocEnvironmentHorizon},
    {"uEnvironmentBottom", &CoreMeshRenderer::LocEnvironmentBottom},
    {"uEnvironmentIntensity", &CoreMeshRenderer::LocEnvironmentIntensity},
    {"uEyePos", &CoreMeshRenderer::LocEyePos},
    {"uMatAmbient", &CoreMeshRenderer::LocMatAmbient},
    {"uMatDiffuse", &CoreMeshRenderer::LocMatDiffuse},
    {"uMatSpecular", &CoreMeshRenderer::LocMatSpecular},
    {"uMatShininess", &CoreMeshRenderer::LocMatShininess},
    {"uDiffuseTex", &CoreMeshRenderer::LocDiffuseTex},
    {"uUseTexture", &CoreMeshRenderer::LocUseTexture},
    {"uMetallicRoughnessTex", &CoreMeshRenderer::LocMetallicRoughnessTex},
    {"uUseMetallicRoughness", &CoreMeshRenderer::LocUseMetallicRoughness},
    {"uNormalTex", &CoreMeshRenderer::LocNormalTex},
    {"uUseNormalTexture", &CoreMeshRenderer::LocUseNormalTexture},
    {"uMetallicFactor", &CoreMeshRenderer::LocMetallicFactor},
    {"uRoughnessFactor", &CoreMeshRenderer::LocRoughnessFactor},
    {"uNormalScale", &CoreMeshRenderer::LocNormalScale},
    {"uUseTangentAttribute", &CoreMeshRenderer::LocUseTangentAttribute},
    {"uOcclusionTex", &CoreMeshRenderer::LocOcclusionTex},
    {"uUseOcclusionTexture", &CoreMeshRenderer::LocUseOcclusionTexture},
    {"uOcclusionStrength", &CoreMeshRenderer::LocOcclusionStrength},
    {"uEmissiveTex", &CoreMeshRenderer::LocEmissiveTex},
    {"uUseEmissiveTexture", &CoreMeshRenderer::LocUseEmissiveTexture},
    {"uEmissiveFactor", &CoreMeshRenderer::LocEmissiveFactor},
    {"uUsePBRMaterial", &CoreMeshRenderer::LocUsePBRMaterial},
    {"uUnlitMaterial", &CoreMeshRenderer::LocUnlitMaterial},
    {"uUseBaseColorAlpha", &CoreMeshRenderer::LocUseBaseColorAlpha},
    {"uAlphaMask", &CoreMeshRenderer::LocAlphaMask},
    {"uAlphaCutoff", &CoreMeshRenderer::LocAlphaCutoff},
    {"uColorOverride", &CoreMeshRenderer::LocColorOverride},
    {"uUseColorOverride", &CoreMeshRenderer::LocUseColorOverride},
    {"uOpacity", &CoreMeshRenderer::LocOpacity},
};

// Array elements are looked up one by one under their full GLSL name, since the standard does not
// promise consecutive locations for them. An element the linker dropped yields -1.
GLint ArrayElementLocation(GLuint Program, const char* Name, int Index)
{
    // For example, "uLightDir" with index 2 becomes "uLightDir[2]".
    const std::string Element = std::string(Name) + "[" + std::to_string(Index) + "]";
    return glGetUniformLocation(Program, Element.c_str());
}

void SetIdentity(float* Matrix)
{
    // The diagonal of a 4x4 matrix sits at indices 0, 5, 10 and 15 in row-major and column-major
    // order alike.
    std::fill(Matrix, Matrix + 16, 0.0f);
    Matrix[0] = Matrix[5] = Matrix[10] = Matrix[15] = 1.0f;
}

// Releases the GL objects of one cached mesh and needs the GL context current. The cache entry
// itself stays; removing it from MeshCache is up to the caller.
void DeleteBuffers(CoreMeshRenderer::MeshBuffers& Entry)
{
    if (Entry.EBO)
        glDeleteBuffers(1, &Entry.EBO);
    if (Entry.VBO)
        glDeleteBuffers(1, &Entry.VBO);
    if (Entry.VAO)
        glDeleteVertexArrays(1, &Entry.VAO);
    // Zeroed names make a second call on the same entry do nothing.
    Entry.EBO = Entry.VBO = Entry.VAO = 0;
}

// One instance is a tightly packed 4x4 float matrix: 64 bytes, or 16 bytes per column.
constexpr GLsizei kInstanceStride = 16 * sizeof(float);

} // namespace

// ----
// [Program]
// ----
// Init, Destroy.

CoreMeshRenderer::~CoreMeshRenderer()
{
    // Issues GL calls when anything is still allocated, so the context must be current here unless
    // Destroy already ran. After an earlier Destroy the handles are zero and nothing is left to
    // release.
    Destroy();
}

// Links the program, caches the uniform locations and writes the starting values. Calling it again
// while a program exists returns true at once and resets nothing. The context must be current, and
// a successful first call ends with no program bound, whatever was bound before.
bool CoreMeshRenderer::Init()
{
    if (Program)
        return true;

    // The result goes into a local first, so a failed link leaves Program at zero. The setters and
    // draws then return early, and Init can be tried again.
    const GLuint Linked = LinkGLProgram("CoreMeshRenderer", kVertexSource, kFragmentSource);
    if (!Linked)
        return false;
    Program = Linked;

    // Locations are valid for this one linked program and have to be looked up again after Destroy
    // and a new Init, which this path does.
    for (const NamedLocation& Entry : kLeadingLocations)
        this->*Entry.Member = glGetUniformLocation(Program, Entry.Name);
    // The three per-light arrays are resolved for every slot, because SetLights writes all slots
    // and not just the ones in use.
    for (int Index = 0; Index < MaxLights; ++Index) {
        LocLightDir[Index] = ArrayElementLocation(Program, "uLightDir", Index);
        LocLightDiffuse[Index] = ArrayElementLocation(Program, "uLightDiffuse", Index);
        LocLightSpecular[Index] = ArrayElementLocation(Program, "uLightSpecular", Index);
    }
    for (const NamedLocation& Entry : kTrailingLocations)
        this->*Entry.Member = glGetUniformLocation(Program, Entry.Name);

    // Everything else keeps the zero of a newly linked program: no textures, no PBR, no
    // override, black material, no emissive colour.
    glUseProgram(Program);
    // Opacity multiplies the output alpha, so the zero of a new program would give every fragment
    // alpha 0 until SetOpacity was called.
    glUniform1f(LocOpacity, 1.0f);
    glUniform1i(LocInstanced, GL_FALSE);
    glUniform1i(LocLightCount, 0);
    // With lighting off the shader outputs diffuse plus emissive colour; the first SetLights call
    // with a non-zero count switches it on.
    glUniform1i(LocLightingEnabled, GL_FALSE);
    glUniform1i(LocUnlitMaterial, GL_FALSE);
    glUniform1f(LocEnvironmentIntensity, 0.0f);
    glUniform1i(LocUseTangentAttribute, GL_FALSE);
    glUniform1i(LocUseBaseColorAlpha, GL_FALSE);
    glUniform1i(LocAlphaMask, GL_FALSE);
    // Has no effect until SetAlphaMode turns the mask on, since the shader compares alpha with it
    // under that flag alone.
    glUniform1f(LocAlphaCutoff, 0.5f);
    glUseProgram(0);

    // The matrices are kept in the object and uploaded by UseProgramForDraw. Because they are
    // reset here, matrices set before the first successful Init are lost.
    SetIdentity(ModelMatrix);
    SetIdentity(ViewMatrix);
    SetIdentity(ProjectionMatrix);
    // Reserves just the name; storage comes with the first instanced draw.
    glGenBuffers(1, &InstanceVBO);
    return true;
}

// Releases the cached meshes, the instance buffer and the program, and leaves the object ready for
// another Init. Repeated calls are harmless because each handle is zeroed or dropped from the
// cache once deleted.
void CoreMeshRenderer::Destroy()
{
    for (MeshBuffers& Entry : MeshCache)
        DeleteBuffers(Entry);
    MeshCache.clear();
    if (InstanceVBO) {
        glDeleteBuffers(1, &InstanceVBO);
        InstanceVBO = 0;
    }
    // Forget what the deleted buffer held. Otherwise, after a new Init, an instanced draw with the
    // same pointer, count and revision would skip its upload and read a buffer without storage.
    LastInstanceData = nullptr;
    LastInstanceCount = 0;
    LastInstanceRevision = 0;
    if (Program) {
        glDeleteProgram(Program);
        Program = 0;
    }
}

// ----
// [Setters]
// ----
// Matrices, lights, environment, material, alpha, override.

bool CoreMeshRenderer::BeginUniforms() const
{
    // Shared entry of the uniform setters: false means there is no program, and the setter returns
    // without a GL call, so its value is dropped rather than kept for a later Init.
    if (!Program)
        return false;
    // glUniform calls write to the bound program. The setters that use this finish with
    // glUseProgram(0), not with the program bound before, so a caller using its own program must
    // bind it again.
    glUseProgram(Program);
    return true;
}

// Copies 16 column-major floats and makes no GL call, so the source may change afterwards. The
// value applies to later draws until it is set again, and the normal matrix is derived from it at
// draw time.
void CoreMeshRenderer::SetModelMatrix(const float* Matrix)
{
    std::copy(Matrix, Matrix + 16, ModelMatrix);
}

// Moves geometry only. Highlights and reflections depend on the eye position uniform, which is not
// derived from this matrix, so a moved camera needs SetEyePosition or SetHeadLight as well.
void CoreMeshRenderer::SetViewMatrix(const float* Matrix)
{
    std::copy(Matrix, Matrix + 16, ViewMatrix);
}

// Kept like the other two matrices and applied last in the vertex shader, after model and view.
void CoreMeshRenderer::SetProjectionMatrix(const float* Matrix)
{
    std::copy(Matrix, Matrix + 16, ProjectionMatrix);
}

// Replaces the whole light set. Lights past MaxLights are ignored, and slots without a light are
// cleared, so nothing remains from a longer earlier list.
void CoreMeshRenderer::SetLights(const Light* Lights, std::uint32_t Count)
{
    if (!BeginUniforms())
        return;
    const std::uint32_t Used = std::min<std::uint32_t>(Count, MaxLights);
    // The shader has a single ambient term, so the ambient colours of the used lights are summed:
    // two lights with 0.2 each give 0.4. The sum is not clamped.
    float Ambient[3] = {};
    for (std::uint32_t Slot = 0; Slot < std::uint32_t(MaxLights); ++Slot) {
        if (Lights && Slot < Used) {
            const Light& Source = Lights[Slot];
            // The direction is the way the light travels; the shader negates and normalises it, so
            // it need not have unit length but must not be zero for a light in use.
            glUniform3fv(LocLightDir[Slot], 1, Source.Direction);
            glUniform3fv(LocLightDiffuse[Slot], 1, Source.Diffuse);
            glUniform3fv(LocLightSpecular[Slot], 1, Source.Specular);
            for (int Channel = 0; Channel < 3; ++Channel)
                Ambient[Channel] += Source.Ambient[Channel];
        } else {
            glUniform3f(LocLightDir[Slot], 0.0f, 0.0f, 0.0f);
            glUniform3f(LocLightDiffuse[Slot], 0.0f, 0.0f, 0.0f);
            glUniform3f(LocLightSpecular[Slot], 0.0f, 0.0f, 0.0f);
        }
    }
    glUniform3fv(LocLightAmbient, 1, Ambient);
    glUniform1i(LocLightCount, GLint(Used));
    // A count of zero switches lighting off, which shows the plain diffuse colour instead of a
    // black mesh.
    glUniform1i(LocLightingEnabled, Count != 0);
    glUseProgram(0);
}

// Passes the light as an array of one, so lights set earlier in the other slots are cleared.
void CoreMeshRenderer::SetLight(const Light& One)
{
    SetLights(&One, 1);
}

// Sets the three colours the metallic-roughness path blends by the y component of a direction:
// horizon at 0, top at +1, bottom at -1. The other shading paths do not read them. Each pointer
// must supply three floats.
void CoreMeshRenderer::SetEnvironment(const float* Top, const float* Horizon, const float* Bottom, float Intensity)
{
    if (!BeginUniforms())
        return;
    glUniform3fv(LocEnvironmentTop, 1, Top);
    glUniform3fv(LocEnvironmentHorizon, 1, Horizon);
    glUniform3fv(LocEnvironmentBottom, 1, Bottom);
    // The comparison turns negative values into 0, and NaN as well, because NaN > 0 is false; an
    // environment can thus not subtract light.
    glUniform1f(LocEnvironmentIntensity, Intensity > 0.0f ? Intensity : 0.0f);
    glUseProgram(0);
}

// Takes a world-space position, since the shader subtracts the world position of the fragment from
// it to get the view vector for highlights, Fresnel and reflections.
void CoreMeshRenderer::SetEyePosition(float X, float Y, float Z)
{
    if (!BeginUniforms())
        return;
    glUniform3f(LocEyePos, X, Y, Z);
    glUseProgram(0);
}

// Replaces all lights with one that shines along the viewing direction, and moves the eye with it
// so that highlights match. Call it again whenever the camera changes.
void CoreMeshRenderer::SetHeadLight(const Vec3D& Forward, const Vec3D& Eye)
{
    Light Head;
    // The shader negates this direction, so the vector towards the light points back at the viewer
    // and surfaces facing the camera get the strongest diffuse term.
    Head.Direction[0] = float(Forward.X), Head.Direction[1] = float(Forward.Y), Head.Direction[2] = float(Forward.Z);
    // Ambient 0.35 and diffuse 0.65 add up to 1: with a white ambient material, a Blinn-Phong
    // surface facing the light reaches its full diffuse colour, and one turned edge-on keeps 0.35
    // of it. The metallic-roughness path does not read the ambient part.
    std::fill(Head.Ambient, Head.Ambient + 3, 0.35f);
    std::fill(Head.Diffuse, Head.Diffuse + 3, 0.65f);
    SetLight(Head);
    SetEyePosition(float(Eye.X), float(Eye.Y), float(Eye.Z));
}

// The values stay in the program until the next call, so a mesh drawn without its own material
// takes the previous one. Diffuse serves as base colour in all shading paths, while ambient,
// specular and shininess count in the Blinn-Phong path alone.
void CoreMeshRenderer::SetMaterial(const Material& Mat)
{
    if (!BeginUniforms())
        return;
    glUniform3fv(LocMatAmbient, 1, Mat.Ambient);
    glUniform3fv(LocMatDiffuse, 1, Mat.Diffuse);
    glUniform3fv(LocMatSpecular, 1, Mat.Specular);
    glUniform1f(LocMatShininess, Mat.Shininess);
    glUseProgram(0);
}

// Selects the base colour map, which multiplies the material's diffuse colour. The texture is not
// owned here; it has to stay alive until the draws that use it are done.
void CoreMeshRenderer::SetDiffuseTexture(std::uint32_t TexId)
{
    if (!BeginUniforms())
        return;
    if (TexId) {
        // The binding of unit 0 is context state, not part of the program. Other code that binds a
        // 2D texture there before the draw replaces this one, so set the texture close to the
        // draw.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TexId);
        glUniform1i(LocDiffuseTex, 0);
        glUniform1i(LocUseTexture, GL_TRUE);
    } else {
        // Clearing the flag is enough: the shader then uses white in place of a sample, and
        // whatever is bound to unit 0 stays bound.
        glUniform1i(LocUseTexture, GL_FALSE);
    }
    glUseProgram(0);
}

// Uploads the whole metallic-roughness state, so flags and factors of an earlier material do not
// leak into the next one. The base colour comes from SetMaterial and SetDiffuseTexture, not from
// here.
void CoreMeshRenderer::SetPBRMaterial(const PBRMaterial& PBR)
{
    if (!BeginUniforms())
        return;
    // Ties a texture to its unit, its sampler uniform and the flag that tells the shader whether
    // to sample it.
    struct MapSlot
    {
        GLint Unit;
        std::uint32_t Texture;
        GLint SamplerLocation;
        GLint FlagLocation;
    };
    // Units start at 1 because unit 0 belongs to the diffuse map. No two samplers may share a unit
    // here, or one map would replace the other.
    const MapSlot Slots[] = {
        {1, PBR.MetallicRoughnessTexture, LocMetallicRoughnessTex, LocUseMetallicRoughness},
        {2, PBR.NormalTexture, LocNormalTex, LocUseNormalTexture},
        {3, PBR.OcclusionTexture, LocOcclusionTex, LocUseOcclusionTexture},
        {4, PBR.EmissiveTexture, LocEmissiveTex, LocUseEmissiveTexture},
    };
    for (const MapSlot& Slot : Slots) {
        glActiveTexture(GL_TEXTURE0 + Slot.Unit);
        // A texture of 0 unbinds the unit, so the map of an earlier mesh is not kept there.
        glBindTexture(GL_TEXTURE_2D, Slot.Texture);
        glUniform1i(Slot.SamplerLocation, Slot.Unit);
        // A map is sampled when the material is enabled and the map exists. Otherwise the factor
        // stands alone, for instance a roughness factor of 0.6 is used as 0.6 instead of being
        // multiplied by the map's green channel.
        glUniform1i(Slot.FlagLocation, PBR.Enabled && Slot.Texture != 0);
    }
    glUniform1f(LocMetallicFactor, PBR.MetallicFactor);
    glUniform1f(LocRoughnessFactor, PBR.RoughnessFactor);
    glUniform1f(LocNormalScale, PBR.NormalScale);
    glUniform1f(LocOcclusionStrength, PBR.OcclusionStrength);
    // Goes up whatever Enabled says, and the shader adds it in all paths, so a material with
    // Enabled false can still glow.
    glUniform3fv(LocEmissiveFactor, 1, PBR.EmissiveFactor);
    glUniform1i(LocUsePBRMaterial, PBR.Enabled);
    // Tested before the PBR flag in the shader: with both set, the surface shows its flat colour
    // plus emissive.
    glUniform1i(LocUnlitMaterial, PBR.Unlit);
    // Back to unit 0, so that later code that binds a texture without choosing a unit does not
    // overwrite the emissive map on unit 4.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

// Shorthand for materials with at most two maps. Fields not assigned below keep the defaults of
// PBRMaterial, and the other overload does the upload.
void CoreMeshRenderer::SetPBRMaterial(std::uint32_t MetallicRoughnessTexId, std::uint32_t NormalTexId,
                                      float MetallicFactor, float RoughnessFactor, float NormalScale, bool Enabled)
{
    PBRMaterial PBR;
    PBR.MetallicRoughnessTexture = MetallicRoughnessTexId;
    PBR.NormalTexture = NormalTexId;
    PBR.MetallicFactor = MetallicFactor;
    PBR.RoughnessFactor = RoughnessFactor;
    PBR.NormalScale = NormalScale;
    PBR.OcclusionStrength = 1.0f;
    PBR.Enabled = Enabled;
    SetPBRMaterial(PBR);
}

void CoreMeshRenderer::SetAlphaMode(bool UseBaseColorAlpha, bool Mask, float Cutoff)
{
    if (!BeginUniforms())
        return;
    glUniform1i(LocUseBaseColorAlpha, UseBaseColorAlpha);
    glUniform1i(LocAlphaMask, Mask);
    // Clamped to the range of ordinary alpha values, so a cutoff above 1 cannot discard fully
    // opaque fragments.
    glUniform1f(LocAlphaCutoff, std::clamp(Cutoff, 0.0f, 1.0f));
    glUseProgram(0);
}

// Polygon mode is context state, not a uniform: it works without Init and affects everything drawn
// afterwards, by this renderer or others, until it is called with false.
void CoreMeshRenderer::SetWireframe(bool Wireframe)
{
    glPolygonMode(GL_FRONT_AND_BACK, Wireframe ? GL_LINE : GL_FILL);
}

// Replaces the diffuse colour, texture included, while lighting and emissive still apply. A
// doubles as the switch: zero or less ends the override, so a fully transparent override cannot be
// asked for this way.
void CoreMeshRenderer::SetColorOverride(float R, float G, float B, float A)
{
    if (!BeginUniforms())
        return;
    if (A > 0.0f) {
        glUniform4f(LocColorOverride, R, G, B, A);
        glUniform1i(LocUseColorOverride, GL_TRUE);
    } else {
        // The old colour stays in its uniform but is not read while the flag is false.
        glUniform1i(LocUseColorOverride, GL_FALSE);
    }
    glUseProgram(0);
}

void CoreMeshRenderer::SetOpacity(float Opacity)
{
    if (!BeginUniforms())
        return;
    glUniform1f(LocOpacity, Opacity);
    glUseProgram(0);
}

// ----
// [Drawing]
// ----
// Mesh buffer cache, instance buffer, draw and prepare variants.

void CoreMeshRenderer::DrawIndexed(const Vertex* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                                   std::uint32_t IndexCount)
{
    // The two false arguments select the vertex layout without tangents and switch tangent use
    // off. A null matrix pointer with count 0 makes it a plain draw, and the final true submits
    // it.
    DrawIndexedModeInternal(Vertices, VertexCount, Indices, IndexCount, false, false, GL_TRIANGLES, nullptr, 0, 0,
                            true);
}

// PrimitiveMode goes to GL unchanged and must be a valid GL mode. It is not part of the cache key,
// so one mesh can be drawn as triangles and as lines from the same buffers.
void CoreMeshRenderer::DrawIndexedMode(const Vertex* Vertices, std::uint32_t VertexCount,
                                       const std::uint32_t* Indices, std::uint32_t IndexCount,
                                       std::uint32_t PrimitiveMode)
{
    DrawIndexedModeInternal(Vertices, VertexCount, Indices, IndexCount, false, false, PrimitiveMode, nullptr, 0, 0,
                            true);
}

// The vertices carry tangents in either case; UseTangentAttribute merely tells the shader whether
// to read them or to rebuild the frame from derivatives. Both choices share one set of buffers.
void CoreMeshRenderer::DrawIndexedModeWithTangents(const VertexWithTangent* Vertices, std::uint32_t VertexCount,
                                                   const std::uint32_t* Indices, std::uint32_t IndexCount,
                                                   bool UseTangentAttribute, std::uint32_t PrimitiveMode)
{
    DrawIndexedModeInternal(Vertices, VertexCount, Indices, IndexCount, true, UseTangentAttribute, PrimitiveMode,
                            nullptr, 0, 0, true);
}

// Fills the cache without drawing, so the first real draw of the mesh does not pay for the upload.
// It must get the same pointers and counts as that draw, or a second entry is created.
void CoreMeshRenderer::PrepareIndexedModeWithTangents(const VertexWithTangent* Vertices, std::uint32_t VertexCount,
                                                      const std::uint32_t* Indices, std::uint32_t IndexCount,
                                                      bool UseTangentAttribute)
{
    DrawIndexedModeInternal(Vertices, VertexCount, Indices, IndexCount, true, UseTangentAttribute, GL_TRIANGLES,
                            nullptr, 0, 0, false);
}

// Draws InstanceCount copies, each placed by its own matrix first and the model matrix after it.
// Change InstanceRevision whenever the matrices are edited in place, since pointer and count alone
// would not reveal it. A count of zero falls back to one plain draw with the model matrix.
void CoreMeshRenderer::DrawIndexedModeInstancedWithTangents(
    const VertexWithTangent* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
    std::uint32_t IndexCount, bool UseTangentAttribute, std::uint32_t PrimitiveMode, const float* InstanceMatrices,
    std::uint32_t InstanceCount, std::uint64_t InstanceRevision)
{
    DrawIndexedModeInternal(Vertices, VertexCount, Indices, IndexCount, true, UseTangentAttribute, PrimitiveMode,
                            InstanceMatrices, InstanceCount, InstanceRevision, true);
}

// Common path of the draw and prepare methods: save the bindings, upload the uniforms, find or
// create the mesh's buffers, refresh the instance data if needed, draw when SubmitDraw is set,
// then restore the bindings.
void CoreMeshRenderer::DrawIndexedModeInternal(const void* Vertices, std::uint32_t VertexCount,
                                               const std::uint32_t* Indices, std::uint32_t IndexCount,
                                               bool HasTangentData, bool UseTangentAttribute,
                                               std::uint32_t PrimitiveMode, const float* InstanceMatrices,
                                               std::uint32_t InstanceCount, std::uint64_t InstanceRevision,
                                               bool SubmitDraw)
{
    // Checked before any GL call, so refused input leaves the context untouched. A non-zero
    // instance count needs its matrices.
    if (!Program || !Vertices || !Indices || VertexCount == 0 || IndexCount == 0 ||
        (!InstanceMatrices && InstanceCount != 0))
        return;

    // Saved so that the caller's own program and buffers survive the call. Texture bindings and
    // polygon mode are not covered, because this method does not change them.
    GLint SavedProgram = 0, SavedVertexArray = 0, SavedArrayBuffer = 0, SavedElementBuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &SavedProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &SavedVertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &SavedArrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &SavedElementBuffer);

    // Must come before the draw, as it binds the program and passes on the matrices set since the
    // last one.
    UseProgramForDraw(UseTangentAttribute, InstanceCount != 0);

    // Linear search: one comparison of five values per entry. Pointers are identity only.
    const auto* const Key = static_cast<const Vertex*>(Vertices);
    // The contents are not compared. Arrays edited in place, or new ones at a freed address with
    // equal counts, would match the old entry and show the old mesh unless InvalidateMesh is
    // called first. The tangent flag is in the key because the layout stored in the vertex array
    // depends on it.
    auto Found = std::find_if(MeshCache.begin(), MeshCache.end(), [&](const MeshBuffers& Entry) {
        return Entry.Vertices == Key && Entry.Indices == Indices && Entry.HasTangents == HasTangentData &&
               Entry.VertexCount == VertexCount && Entry.IndexCount == IndexCount;
    });
    if (Found == MeshCache.end()) {
        MeshBuffers Entry;
        Entry.Vertices = Key;
        Entry.Indices = Indices;
        Entry.VertexCount = VertexCount;
        Entry.IndexCount = IndexCount;
        Entry.HasTangents = HasTangentData;
        glGenVertexArrays(1, &Entry.VAO);
        glGenBuffers(1, &Entry.VBO);
        glGenBuffers(1, &Entry.EBO);
        // Bound before the buffers, because the vertex array records the element buffer binding
        // and the attribute layout made while it is current.
        glBindVertexArray(Entry.VAO);

        const GLsizei Stride = HasTangentData ? sizeof(VertexWithTangent) : sizeof(Vertex);
        glBindBuffer(GL_ARRAY_BUFFER, Entry.VBO);
        // GL takes its own copy here, so later draws read the caller's pointers as lookup keys
        // alone.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(VertexCount) * Stride, Vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Entry.EBO);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(IndexCount) * GLsizeiptr(sizeof(std::uint32_t)), Indices,
                     GL_STATIC_DRAW);

        glEnableVertexAttribArray(0);
        // Byte offsets follow the vertex structs: three position floats at 0, three normal floats
        // at 12, two UV floats at 24 and, with tangents, four floats at 32. A change to either
        // struct has to be repeated here and in the shader's attribute locations.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(24));
        if (HasTangentData) {
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(32));
        } else {
            // This layout has no tangent data, and the two callers that use it pass
            // UseTangentAttribute as false, so the fragment shader does not use the constant given
            // here.
            glDisableVertexAttribArray(3);
            glVertexAttrib4f(3, 1.0f, 0.0f, 0.0f, 1.0f);
        }
        MeshCache.push_back(Entry);
        // Taken again after push_back, since growing the vector can invalidate the iterator from
        // the search.
        Found = MeshCache.end() - 1;
    }
    glBindVertexArray(Found->VAO);

    const GLenum Mode = PrimitiveMode;
    if (InstanceCount != 0) {
        if (!InstanceVBO)
            glGenBuffers(1, &InstanceVBO);
        // Needed even when the upload is skipped: glVertexAttribPointer below records the buffer
        // bound at that moment, and without this line it would record another one.
        glBindBuffer(GL_ARRAY_BUFFER, InstanceVBO);
        // A static formation keeps its pointer, count and revision: one upload in total.
        if (InstanceMatrices != LastInstanceData || InstanceCount != LastInstanceCount ||
            InstanceRevision != LastInstanceRevision) {
            // One buffer serves all meshes. Two meshes drawn with the same formation share its
            // upload, while alternating between two formations uploads at each switch. A hundred
            // instances take 6400 bytes.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(InstanceCount) * kInstanceStride, InstanceMatrices,
                         GL_DYNAMIC_DRAW);
            LastInstanceData = InstanceMatrices;
            LastInstanceCount = InstanceCount;
            LastInstanceRevision = InstanceRevision;
        }
        // Left enabled in this vertex array: plain draws of the mesh do not read them because
        // uInstanced is false then.
        for (GLuint Column = 0; Column < 4; ++Column) {
            // A mat4 attribute fills four consecutive locations, here 4 to 7, with one column in
            // each.
            glEnableVertexAttribArray(4 + Column);
            // The columns start at bytes 0, 16, 32 and 48 of each 64-byte matrix.
            glVertexAttribPointer(4 + Column, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                  reinterpret_cast<const void*>(std::uintptr_t(Column) * 4 * sizeof(float)));
            // A divisor of 1 advances the column once per instance; with 0 it would advance per
            // vertex and tear the mesh apart.
            glVertexAttribDivisor(4 + Column, 1);
        }
        // A prepare call stops short of this, after the buffers are in place.
        if (SubmitDraw)
            glDrawElementsInstanced(Mode, GLsizei(IndexCount), GL_UNSIGNED_INT, nullptr, GLsizei(InstanceCount));
    } else if (SubmitDraw) {
        // With an element buffer bound, the pointer argument is a byte offset into it, so null
        // means the first index.
        glDrawElements(Mode, GLsizei(IndexCount), GL_UNSIGNED_INT, nullptr);
    }

    // The vertex array goes back first, because the element buffer binding belongs to it.
    // Restoring that binding while the mesh's array was still current would replace the mesh's own
    // index buffer, and its next draw would read the wrong indices.
    glBindVertexArray(GLuint(SavedVertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(SavedArrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(SavedElementBuffer));
    glUseProgram(GLuint(SavedProgram));
}

// Binds the program and uploads what may differ from draw to draw. It leaves the program bound on
// purpose of the draw that follows; DrawIndexedModeInternal restores the previous one.
void CoreMeshRenderer::UseProgramForDraw(bool UseTangentAttribute, bool Instanced)
{
    if (!Program)
        return;
    glUseProgram(Program);
    // GL_FALSE means no transposition: the stored floats are already column-major.
    glUniformMatrix4fv(LocModel, 1, GL_FALSE, ModelMatrix);
    glUniformMatrix4fv(LocView, 1, GL_FALSE, ViewMatrix);
    glUniformMatrix4fv(LocProjection, 1, GL_FALSE, ProjectionMatrix);
    float NormalMatrix[9];
    // Derived anew for each draw, so it cannot lag behind SetModelMatrix. Instanced draws upload
    // it too, but the shader then uses the combined matrix instead.
    ComputeNormalMatrix(NormalMatrix, ModelMatrix);
    glUniformMatrix3fv(LocNormalMatrix, 1, GL_FALSE, NormalMatrix);
    glUniform1i(LocUseTangentAttribute, UseTangentAttribute);
    // Written on every draw, so an instanced draw does not leave its mode behind for a plain one,
    // whose vertex array may still have the instance columns enabled.
    glUniform1i(LocInstanced, Instanced);
}

// Call this with the context current after editing a mesh's arrays, or before freeing them, with
// the pointers and counts used to draw it. The next draw then uploads afresh. Different counts
// match nothing and leave the entry in place.
void CoreMeshRenderer::InvalidateMesh(const void* Vertices, std::uint32_t VertexCount, const std::uint32_t* Indices,
                                      std::uint32_t IndexCount)
{
    if (!Vertices || !Indices || VertexCount == 0 || IndexCount == 0)
        return;
    // Both layouts of one array go; the remaining entries keep their order.
    std::erase_if(MeshCache, [&](MeshBuffers& Entry) {
        // The tangent flag is left out of this comparison on purpose of removing an array cached
        // under either layout.
        const bool Match = Entry.Vertices == Vertices && Entry.Indices == Indices &&
                           Entry.VertexCount == VertexCount && Entry.IndexCount == IndexCount;
        if (Match)
            DeleteBuffers(Entry);
        return Match;
    });
}

// ----
// [Normal matrix]
// ----

void CoreMeshRenderer::ComputeNormalMatrix(float* Out, const float* Model)
{
    // A(r, c) = Model[4c + r]; the inverse transpose is the cofactor matrix over det.
    const double A00 = Model[0], A01 = Model[4], A02 = Model[8];
    const double A10 = Model[1], A11 = Model[5], A12 = Model[9];
    const double A20 = Model[2], A21 = Model[6], A22 = Model[10];
    // Signed 2x2 minors of the upper-left 3x3 block; translation plays no part, since normals are
    // directions. A scale of (2, 1, 1) has cofactors 1, 2, 2 on the diagonal and det 2, giving
    // 0.5, 1, 1. That keeps normals perpendicular to the stretched surface, which the model matrix
    // itself would not.
    const double Cofactor[3][3] = {
        {A11 * A22 - A12 * A21, -(A10 * A22 - A12 * A20), A10 * A21 - A11 * A20},
        {-(A01 * A22 - A02 * A21), A00 * A22 - A02 * A20, -(A00 * A21 - A01 * A20)},
        {A01 * A12 - A02 * A11, -(A00 * A12 - A02 * A10), A00 * A11 - A01 * A10},
    };
    // Expansion along the first row, reusing the cofactors just computed.
    const double Det = A00 * Cofactor[0][0] + A01 * Cofactor[0][1] + A02 * Cofactor[0][2];
    // A flattened or nearly collapsed model has no usable inverse, and dividing by its det would
    // give huge or non-finite values. A uniform scale of 0.001 has det 1e-9 and still passes;
    // 0.0001 has 1e-12 and gets the identity, which leaves normals unrotated.
    if (std::fabs(Det) < 1e-10) {
        // Indices 0, 4 and 8 are the diagonal of a 3x3 matrix.
        for (int Index = 0; Index < 9; ++Index)
            Out[Index] = (Index % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    // Written column by column, as glUniformMatrix3fv expects without transposition: row 2 of
    // column 1 lands at index 5. The result is not normalised, so its scale remains until the
    // vertex shader normalises the normal.
    for (int Column = 0; Column < 3; ++Column)
        for (int Row = 0; Row < 3; ++Row)
            Out[3 * Column + Row] = float(Cofactor[Row][Column] / Det);
}
