#pragma once
// Unit textures: the search for a model's texture file, the DXT1/DXT3/DXT5 DDS decoder (top
// mip level only, rows in file order) and the team-colour bake. No OpenGL here; the upload is
// the window's (s3oviewerwindow_texture.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GLColor;

namespace tarvik_spring {

inline constexpr int DDSMaxSide = 16384;

// Decodes a DDS file held in memory. False with Error set to the first fault ("invalid DDS
// header", "DDS has invalid dimensions", "DDS is not FourCC/compressed", "unsupported DDS
// FourCC", "DDS top mip data is truncated"); the outputs are then unchanged.
bool DecodeDDSBytes(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& OutPixels,
                    int& OutWidth, int& OutHeight, std::string& Error);

// Reads only the header and the top level of the regular file at Path ("failed to open DDS"
// when it is not one or cannot be read), then decodes as above.
bool DecodeDDSFile(const std::string& Path, std::vector<std::uint8_t>& OutPixels, int& OutWidth,
                   int& OutHeight, std::string& Error);

// Every pixel: colour = c (1 - a) + 255 team a, halves away from zero; alpha 255. The alpha
// channel marks where the team colour shows.
void BakeTeamColor(std::vector<std::uint8_t>& Pixels, const GLColor& Team);

// The files tried for the texture name Texture of the model at ModelPath, in order
// (duplicates kept). A name that is absolute or holds a ".." component comes from the model
// file and is not followed: the list is empty.
std::vector<std::string> TextureCandidates(const std::string& Texture, const std::string& ModelPath,
                                           const std::string& CachePath);

// A regular file after links; false also when the question cannot be answered (the FIFO or
// device a cloned repository may hold under a texture's or script's name is never opened).
bool IsRegularFileAfterLinks(const std::string& Path);

} // namespace tarvik_spring
