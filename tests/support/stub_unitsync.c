/* A stand-in libunitsync.so for the lobby's unitsync bridge tests. Its "archives" are folders:
 * AddAllArchives(name) mounts STUB_UNITSYNC_ROOT/<name> (or <name> itself when absolute) when
 * that folder holds a file "sides" (one side name a line); files of the VFS are the folder's
 * files, "checksum" holds the map checksum in decimal. Every call is appended as one line to
 * the file STUB_UNITSYNC_LOG, so tests see what the bridge called and in which order.
 *
 * Variants (compile definitions): STUB_NO_GET_SIDE_NAME drops a required symbol;
 * STUB_INIT_FAILS makes Init return 0 with two pending error texts; STUB_NO_LISTING drops
 * InitDirListVFS and FindFilesVFS. With STUB_UNITSYNC_NO_ERRORS set, the failing Init leaves
 * no error text; with STUB_UNITSYNC_UNTERMINATED set, FindFilesVFS fills the whole name
 * buffer without a terminating NUL. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char g_mounted[4096];
static char g_sides[16][128];
static int g_side_count;
static FILE* g_open[64];
#ifndef STUB_NO_LISTING
static char g_listing[256][1024];
static int g_listing_count;
#endif
static int g_errors_left;

static void stub_log(const char* format, ...)
{
    const char* path = getenv("STUB_UNITSYNC_LOG");
    if (!path || !*path)
        return;
    FILE* out = fopen(path, "a");
    if (!out)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    fputc('\n', out);
    fclose(out);
}

static void stub_join(char* out, size_t size, const char* dir, const char* name)
{
    snprintf(out, size, "%s/%s", dir, name);
}

EXPORT int Init(bool is_server, int id)
{
    stub_log("Init %d %d", is_server ? 1 : 0, id);
#ifdef STUB_INIT_FAILS
    g_errors_left = getenv("STUB_UNITSYNC_NO_ERRORS") ? 0 : 2;
    return 0;
#else
    return 1;
#endif
}

EXPORT void UnInit(void)
{
    stub_log("UnInit");
}

EXPORT const char* GetNextError(void)
{
    if (g_errors_left <= 0)
        return NULL;
    return g_errors_left-- == 2 ? "first stub error" : "second stub error";
}

EXPORT void RemoveAllArchives(void)
{
    stub_log("RemoveAllArchives");
    g_mounted[0] = '\0';
    g_side_count = 0;
}

EXPORT void AddAllArchives(const char* name)
{
    stub_log("AddAllArchives %s", name);
    char dir[4096];
    const char* root = getenv("STUB_UNITSYNC_ROOT");
    if (name[0] == '/' || !root)
        snprintf(dir, sizeof dir, "%s", name);
    else
        snprintf(dir, sizeof dir, "%s/%s", root, name);
    char sides_path[4200];
    stub_join(sides_path, sizeof sides_path, dir, "sides");
    FILE* in = fopen(sides_path, "r");
    if (!in)
        return;
    snprintf(g_mounted, sizeof g_mounted, "%s", dir);
    g_side_count = 0;
    char line[128];
    while (g_side_count < 16 && fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0])
            snprintf(g_sides[g_side_count++], sizeof g_sides[0], "%s", line);
    }
    fclose(in);
}

EXPORT int GetSideCount(void)
{
    return g_mounted[0] ? g_side_count : 0;
}

#ifndef STUB_NO_GET_SIDE_NAME
EXPORT const char* GetSideName(int index)
{
    return index >= 0 && index < g_side_count ? g_sides[index] : NULL;
}
#endif

EXPORT int OpenFileVFS(const char* name)
{
    if (!g_mounted[0])
        return 0;
    char path[8192];
    stub_join(path, sizeof path, g_mounted, name);
    FILE* in = fopen(path, "rb");
    if (!in)
        return 0;
    stub_log("OpenFileVFS %s", name);
    for (int i = 1; i < 64; ++i)
        if (!g_open[i]) {
            g_open[i] = in;
            return i;
        }
    fclose(in);
    return 0;
}

EXPORT void CloseFileVFS(int handle)
{
    if (handle > 0 && handle < 64 && g_open[handle]) {
        fclose(g_open[handle]);
        g_open[handle] = NULL;
    }
}

EXPORT int ReadFileVFS(int handle, unsigned char* buffer, int count)
{
    if (handle <= 0 || handle >= 64 || !g_open[handle] || count <= 0)
        return 0;
    return (int)fread(buffer, 1, (size_t)count, g_open[handle]);
}

EXPORT int FileSizeVFS(int handle)
{
    if (handle <= 0 || handle >= 64 || !g_open[handle])
        return -1;
    FILE* in = g_open[handle];
    const long at = ftell(in);
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    fseek(in, at, SEEK_SET);
    return (int)size;
}

#ifndef STUB_NO_LISTING
EXPORT int InitDirListVFS(const char* dir, const char* pattern, const char* modes)
{
    stub_log("InitDirListVFS %s %s %s", dir, pattern, modes);
    g_listing_count = 0;
    if (!g_mounted[0])
        return -1;
    char path[8192];
    stub_join(path, sizeof path, g_mounted, dir);
    DIR* listing = opendir(path);
    if (!listing)
        return 0;
    struct dirent* entry;
    while (g_listing_count < 256 && (entry = readdir(listing)))
        if (entry->d_name[0] != '.' && fnmatch(pattern, entry->d_name, 0) == 0)
            snprintf(g_listing[g_listing_count++], sizeof g_listing[0], "%s/%s", dir, entry->d_name);
    closedir(listing);
    return 0;
}

EXPORT int FindFilesVFS(int index, char* name, int size)
{
    if (index < 0 || index >= g_listing_count || size <= 0)
        return 0;
    if (getenv("STUB_UNITSYNC_UNTERMINATED")) {
        /* The whole buffer, no terminating NUL. */
        memset(name, 'a', (size_t)size);
        memcpy(name, g_listing[index], strnlen(g_listing[index], (size_t)size));
    } else {
        snprintf(name, (size_t)size, "%s", g_listing[index]);
    }
    return index + 1;
}
#endif

EXPORT int GetMapChecksumFromName(const char* name)
{
    stub_log("GetMapChecksumFromName %s", name);
    if (!g_mounted[0])
        return 0;
    char path[8192];
    stub_join(path, sizeof path, g_mounted, "checksum");
    FILE* in = fopen(path, "r");
    if (!in)
        return 0;
    char map_name[512] = "";
    unsigned long value = 0;
    /* "checksum" holds the map's name on the first line and its checksum on the second. */
    if (!fgets(map_name, sizeof map_name, in) || fscanf(in, "%lu", &value) != 1)
        value = 0;
    fclose(in);
    map_name[strcspn(map_name, "\r\n")] = '\0';
    return strcmp(map_name, name) == 0 ? (int)(unsigned)value : 0;
}
