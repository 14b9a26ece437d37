#pragma once
// Wavefront OBJ models with their MTL material libraries, read into triangle primitives
// ready for upload: one primitive per material, corners shared within a primitive, smooth
// normals where the file gives none, a texture for every library material, face counts per
// object name, include and exclude filters on object names, bounds and user warnings.
//
// LoadFile and Clear create and delete GL textures: call both with the context current.
// The destructor deletes no texture; an owner that wants them gone calls Clear first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OBJMaterial
{
    float Diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f}; // red, green, blue, opacity
    float Specular[3] = {0.2f, 0.2f, 0.2f};
    float Shininess = 32.0f;
    std::string DiffuseMapPath;         // resolved against the library's directory
    std::uint32_t DiffuseTextureID = 0; // GL texture name, 0 = none
    bool bDoubleSided = true;           // no MTL command changes it
};

// The layout of CoreMeshRenderer::Vertex: uploaded unchanged.
struct OBJVertex
{
    float PX = 0.0f, PY = 0.0f, PZ = 0.0f;
    float NX = 0.0f, NY = 0.0f, NZ = 0.0f;
    float U = 0.0f, V = 0.0f;
};
static_assert(sizeof(OBJVertex) == 32);

struct OBJPrimitive
{
    int Mode = 4; // GL_TRIANGLES, always
    OBJMaterial Material;
    std::vector<OBJVertex> Vertices;
    std::vector<std::uint32_t> Indices; // three per triangle
};

struct OBJObjectStat
{
    std::string Name;
    int FaceCount = 0; // face lines read for the name, filtered ones included
};

class OBJImporter
{
public:
    OBJImporter() = default;
    ~OBJImporter() = default;

    // True when at least one triangle was made. Starts with Clear, so the previous model and
    // its textures go whatever the outcome; a failure leaves LastError set.
    bool LoadFile(const std::string& FilePath);
    // Deletes the owned textures and empties the model; LoadRevision and filters stay.
    void Clear();

    bool IsLoaded() const { return bLoaded; }
    const std::vector<OBJPrimitive>& GetPrimitives() const { return Primitives; }
    const std::vector<OBJObjectStat>& GetObjectStats() const { return ObjectStats; }
    const std::vector<std::string>& GetPreflightWarnings() const { return PreflightWarnings; }
    const std::string& GetLastError() const { return LastError; }
    const std::string& GetSourcePath() const { return SourcePath; }
    // Successful loads so far, never reset: tells a reload of one path from the last model.
    std::size_t GetLoadRevision() const { return LoadRevision; }

    // Object-name filters, case-insensitive substrings; they act only while a file is read.
    bool bEnableObjectNameFilter = false;
    std::vector<std::string> ObjectNameContainsFilter;
    bool bEnableObjectNameExcludeFilter = false;
    std::vector<std::string> ObjectNameExcludeFilter;

    // Axis-aligned box of all primitive vertices.
    float BoundsMin[3] = {0.0f, 0.0f, 0.0f};
    float BoundsMax[3] = {0.0f, 0.0f, 0.0f};

private:
    void SetError(const std::string& Message);

    std::string SourcePath;
    std::string LastError;
    std::vector<OBJPrimitive> Primitives;
    std::vector<OBJObjectStat> ObjectStats;
    std::vector<std::string> PreflightWarnings;
    bool bLoaded = false;
    std::vector<std::uint32_t> UploadedTextureIDs;
    std::size_t LoadRevision = 0;
};
