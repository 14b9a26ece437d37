/* A libunitsync.so whose every answer comes from bytes the fuzz target hands it
 * (StubSetAnswers): counts, names, handles, sizes, read lengths (which may claim more than was
 * asked, though never more is written), listings (names that fill the whole buffer without a
 * terminating NUL) and checksums. Once the bytes run out every call answers 0 or NULL, so no
 * loop of the caller's runs for ever. */
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static const unsigned char* g_answers;
static size_t g_size;
static size_t g_at;
static char g_text[8][256];
static int g_next_text;

static int take_byte(void)
{
    return g_at < g_size ? g_answers[g_at++] : -1;
}

static int take_int(int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int b = take_byte();
        if (b < 0)
            return 0;
        value |= (uint32_t)b << (8 * i);
    }
    if (bytes == 1)
        return (int8_t)value;
    if (bytes == 2)
        return (int16_t)value;
    return (int32_t)value;
}

/* A NUL-terminated text of the next length byte's size; NULL for 255 or when none is left. */
static const char* take_text(void)
{
    const int length = take_byte();
    if (length < 0 || length == 255)
        return NULL;
    char* out = g_text[g_next_text++ % 8];
    int n = 0;
    for (; n < length && n < 255; ++n) {
        const int b = take_byte();
        if (b < 0)
            break;
        out[n] = (char)b;
    }
    out[n] = 0;
    return out;
}

EXPORT void StubSetAnswers(const unsigned char* answers, size_t size)
{
    g_answers = answers;
    g_size = size;
    g_at = 0;
}

EXPORT int Init(bool is_server, int id)
{
    (void)is_server;
    (void)id;
    return take_int(1);
}
EXPORT void UnInit(void) {}
EXPORT const char* GetNextError(void) { return take_text(); }
EXPORT void RemoveAllArchives(void) {}
EXPORT void AddAllArchives(const char* name) { (void)name; }
EXPORT int GetSideCount(void) { return take_int(2); }
EXPORT const char* GetSideName(int index)
{
    (void)index;
    return take_text();
}
EXPORT int OpenFileVFS(const char* name)
{
    (void)name;
    return take_int(1);
}
EXPORT void CloseFileVFS(int handle) { (void)handle; }
EXPORT int FileSizeVFS(int handle)
{
    (void)handle;
    return take_int(4);
}
EXPORT int ReadFileVFS(int handle, unsigned char* buffer, int count)
{
    (void)handle;
    const int claimed = take_int(2);
    const int written = claimed < 0 ? 0 : claimed < count ? claimed : count;
    for (int i = 0; i < written; ++i) {
        const int b = take_byte();
        buffer[i] = (unsigned char)(b < 0 ? 0 : b);
    }
    return claimed;
}
EXPORT int InitDirListVFS(const char* dir, const char* pattern, const char* modes)
{
    (void)dir;
    (void)pattern;
    (void)modes;
    return take_int(1);
}
EXPORT int FindFilesVFS(int index, char* name, int size)
{
    const int next = take_int(1);
    if (next == 0 || size <= 0)
        return 0;
    const int length = take_byte();
    int n = 0;
    for (; length >= 0 && n < length && n < size; ++n) {
        const int b = take_byte();
        name[n] = (char)(b < 0 ? 'x' : b);
    }
    if (n < size)
        name[n] = 0;
    return next < 0 ? index + 1 : next;
}
EXPORT int GetMapChecksumFromName(const char* name)
{
    (void)name;
    return take_int(4);
}
