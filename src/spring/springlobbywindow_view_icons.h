#pragma once
// The pixel steps of the lobby's faction and rank icons, apart from the view so that each can
// be driven on its own: the texture upload, the background matte, the generated emblem, the
// archive search and the rank pictures' edge bleeding. RGBA8 buffers, rows from the top.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct archive;

// A new GL_TEXTURE_2D (linear, clamped, no mipmaps) holding the pixels; 0 when none was made.
unsigned UploadRGBAIconTexture(const std::vector<std::uint8_t>& Pixels, int Width, int Height);
// Makes a flat background that touches all four corners transparent, in place.
void ApplyFactionIconMatte(std::vector<std::uint8_t>& Pixels, int Width, int Height);
// The generated Size x Size emblem: a ringed disc, its fill shaped by the faction name.
std::vector<std::uint8_t> BuildFallbackFactionIcon(const std::string& Faction, int Size);
// The current entry's bytes in 32 KiB chunks; false on a read error or past 8 MiB.
bool ReadArchiveEntryBytes(struct archive* Reader, std::vector<std::uint8_t>& Bytes);
// The best-scoring picture for the faction inside a .sd7 or .sdz file, decoded; false when
// the archive cannot be opened or holds no decodable picture that scores.
bool ReadFactionPictureFromArchive(const std::filesystem::path& Archive, const std::string& Faction,
                                   std::vector<std::uint8_t>& Pixels, int& Width, int& Height);

// The rank picture's file: rank0.png .. rank7.png, rank_unknown.png for any other rank.
std::filesystem::path VantrelRankIconPath(int Rank);
// Fully transparent pixels touching visible ones take the mean colour of those neighbours
// (alpha stays 0), so linear filtering does not pull dark fringes into the picture.
void BleedRankIconEdges(std::vector<std::uint8_t>& Pixels, int Width, int Height);
// "Rank <n>: <name>" as the tooltip shows it.
std::string RankTooltipText(int Rank);
