/*
 * A stand-in for the NVIDIA Management Library ("libnvidia-ml.so.1") for machines without
 * an NVIDIA driver. It answers from a scenario: a small text file named by the environment
 * variable FAKE_NVML_SCENARIO, read again whenever it changes (tests replace it by rename),
 * so a program started by a test is served too.
 *
 * Built from this one source in variants (preprocessor switches):
 *   FAKE_NVML_VERSIONED  the _v2/_v3 names
 *   FAKE_NVML_PLAIN      the plain names of functions that also have versioned ones
 *   FAKE_NVML_OPTIONAL   every function beyond init, count, handle, name and shutdown
 *   FAKE_NVML_RESET      the two locked-clock reset functions
 *
 * Scenario lines ("#" starts a comment; a value is the rest of the line):
 *   init.result R            nvmlInit answer (default 0)
 *   count N                  device count (absent: answer 3); count.result R
 *   driver TEXT              system driver version
 *   log PATH                 init, shutdown and every control call are appended here
 *   devI.KEY VALUE           a figure of device I; devI.KEY.result R forces an answer
 * Device keys: handle (the value "null" gives a null handle), name, name.fill N (N bytes of
 * 'N' and no terminating zero), uuid, vbios, pci_bus_id, pci_bus_id_legacy, arch, temp,
 * util "GPU MEM", mem "TOTAL FREE USED", bar1 "TOTAL FREE USED", power_usage,
 * enforced_limit, pm_limit, default_limit, limit_constraints "MIN MAX", fan,
 * clock.0 to clock.3, pstate, encoder, decoder, pcie_gen, pcie_width, pcie_rx, pcie_tx,
 * throttle, compute_procs / graphics_procs "PID:BYTES ..." (with .count N to report another
 * count), proc_stride 16|24|32 (default 24), mem_clocks "MHZ ..." (with .count N),
 * graphics_clocks.MEMMHZ "MHZ ...", and the results of set_gpu_locked, set_mem_locked,
 * reset_gpu_locked, reset_mem_locked and set_power_limit.
 * A figure that is absent answers 3 (not supported).
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Keeps the entry points visible to dlsym even when the library is built with hidden visibility. */
#define EXPORT __attribute__((visibility("default")))

/* Callers use the real library's binary interface: an answer has the size of an unsigned int and a
   device is an opaque pointer. */
typedef unsigned int nvmlReturn_t;
typedef void* nvmlDevice_t;

/* The numbers are NVML's own return codes, since callers compare them across the library boundary. */
enum { kSuccess = 0, kInvalidArgument = 2, kNotSupported = 3, kInsufficientSize = 7 };

/* ---- Scenario ------------------------------------------------------------------------ */

struct Entry
{
    /* Both point into gText, except that Value may be the literal "". They are not freed one by
       one and become invalid when gText goes. */
    char* Key;
    char* Value;
};

/* Guards the scenario state below; each exported function holds it from BEGIN to END. */
static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static char* gText;
static struct Entry* gEntries;
static size_t gCount;
/* The file's stat data at the last load, meaningful only while gLoaded is set. */
static struct stat gSeen;
static int gLoaded;

/* Can run twice in a row, as the pointers are cleared. It leaves gLoaded alone, so a caller that
   wants the next Reload to read the file again must reset that too. */
static void Forget(void)
{
    free(gText);
    free(gEntries);
    gText = NULL;
    gEntries = NULL;
    gCount = 0;
}

/* The scenario is freed when the monitor closes the library, so nothing reads as leaked. */
__attribute__((destructor)) static void Unload(void)
{
    Forget();
    gLoaded = 0;
}

/* Cuts the end in place and returns a pointer that may lie past the start, so the result must not
   be passed to free. Dropping '\r' lets files with CRLF endings parse alike. */
static char* Trim(char* Text)
{
    while (*Text == ' ' || *Text == '\t')
        ++Text;
    size_t Length = strlen(Text);
    while (Length > 0 && (Text[Length - 1] == ' ' || Text[Length - 1] == '\t' || Text[Length - 1] == '\r'))
        Text[--Length] = '\0';
    return Text;
}

/* Splits gText in place: "dev0.util  35 20" becomes the key "dev0.util" and the value "35 20".
   Needs Forget to have run first, because the local Capacity starts at 0 and must agree with an
   empty gEntries. */
static void Parse(void)
{
    size_t Capacity = 0;
    char* Line = gText;
    while (Line && *Line) {
        char* Next = strchr(Line, '\n');
        if (Next)
            *Next++ = '\0';
        Line = Trim(Line);
        /* A "#" counts only as the first character after the blanks; later in a line it belongs to
           the value. */
        if (*Line && *Line != '#') {
            char* Space = strpbrk(Line, " \t");
            /* A key alone on its line is present with an empty text, which differs from an absent
               key: Value returns "" and not NULL. */
            char* Value = "";
            if (Space) {
                *Space = '\0';
                Value = Trim(Space + 1);
            }
            if (gCount == Capacity) {
                /* Grows 64, 128, 256 and so on, so long scenarios need few reallocations. */
                Capacity = Capacity ? Capacity * 2 : 64;
                gEntries = realloc(gEntries, Capacity * sizeof *gEntries);
            }
            gEntries[gCount].Key = Line;
            gEntries[gCount].Value = Value;
            ++gCount;
        }
        Line = Next;
    }
}

/* Called with gLock held before every answer. */
static void Reload(void)
{
    const char* Path = getenv("FAKE_NVML_SCENARIO");
    struct stat Now;
    /* Without a scenario all figures are absent: init still succeeds, while the device count
       answers 3. Clearing gLoaded makes a file that appears later get read. */
    if (!Path || stat(Path, &Now) != 0) {
        Forget();
        gLoaded = 0;
        return;
    }
    /* A replacement by rename shows in the inode even when size and time match; an edit in place
       shows in the size or the time stamp. */
    if (gLoaded && Now.st_ino == gSeen.st_ino && Now.st_dev == gSeen.st_dev && Now.st_size == gSeen.st_size &&
        Now.st_mtim.tv_sec == gSeen.st_mtim.tv_sec && Now.st_mtim.tv_nsec == gSeen.st_mtim.tv_nsec)
        return;
    Forget();
    FILE* File = fopen(Path, "rb");
    if (!File)
        return;
    /* One byte more than the file, for the terminator that the parser relies on. */
    gText = malloc((size_t)Now.st_size + 1);
    size_t Read = fread(gText, 1, (size_t)Now.st_size, File);
    fclose(File);
    /* Placed after the bytes really read, which may be fewer than stat reported. */
    gText[Read] = '\0';
    Parse();
    /* This is the stat taken before the file was opened. If the file was replaced in between, the
       next call sees a difference and loads again. */
    gSeen = Now;
    gLoaded = 1;
}

static const char* Value(const char* Key)
{
    /* Searches from the end, so the last of several lines with the same key wins: "count 1"
       followed by "count 2" gives 2. The text returned lives in gText, so it may be used only
       until the lock is released. */
    for (size_t Index = gCount; Index-- > 0;)
        if (strcmp(gEntries[Index].Key, Key) == 0)
            return gEntries[Index].Value;
    return NULL;
}

static const char* DeviceValue(int Device, const char* Key)
{
    char Name[256];
    /* Device 0 and "temp" give "dev0.temp". */
    snprintf(Name, sizeof Name, "dev%d.%s", Device, Key);
    return Value(Name);
}

/* The forced answer for Key, or -1. */
static long Forced(int Device, const char* Key)
{
    char Name[96];
    snprintf(Name, sizeof Name, "%s.result", Key);
    /* A negative Device selects a global key: -1 with "init" reads "init.result", while 0 with
       "temp" reads "dev0.temp.result". */
    const char* Text = Device >= 0 ? DeviceValue(Device, Name) : Value(Name);
    return Text ? strtol(Text, NULL, 10) : -1;
}

static void Log(const char* Format, ...)
{
    const char* Path = Value("log");
    if (!Path)
        return;
    /* Opened and closed for each entry, so a test can read the line as soon as the call has
       returned. Append mode keeps what earlier calls and other processes wrote. */
    FILE* File = fopen(Path, "a");
    if (!File)
        return;
    va_list Args;
    va_start(Args, Format);
    vfprintf(File, Format, Args);
    va_end(Args);
    fputc('\n', File);
    fclose(File);
}

static int DeviceCount(void)
{
    const char* Text = Value("count");
    /* An absent count means no devices here, so no handle is valid. */
    return Text ? atoi(Text) : 0;
}

/* Handles are index + 1, so none is null. */
static int DeviceOf(nvmlDevice_t Device)
{
    uintptr_t Handle = (uintptr_t)Device;
    /* Checked against the present count, so a handle can expire: with handle 2 given out and the
       count lowered to 1, it answers -1. */
    if (Handle == 0 || Handle > (uintptr_t)DeviceCount())
        return -1;
    return (int)(Handle - 1);
}

/* Locks, refreshes the scenario and declares Result. Code between BEGIN and END must not return,
   or gLock would stay locked for the next call; that is why the logic with early returns sits in
   helper functions. */
#define BEGIN                     \
    pthread_mutex_lock(&gLock);   \
    Reload();                     \
    nvmlReturn_t Result = kSuccess;
/* Result is a local variable, so reading it after the unlock can't race with another call. */
#define END                       \
    pthread_mutex_unlock(&gLock); \
    return Result;

/* Looks up a device figure: sets *Text and answers 0, or answers the forced or missing code. */
static nvmlReturn_t Figure(nvmlDevice_t Device, const char* Key, const char** Text)
{
    /* The order decides which answer wins: a bad handle first, then a forced code, and only then a
       missing figure. */
    int Index = DeviceOf(Device);
    if (Index < 0)
        return kInvalidArgument;
    long Force = Forced(Index, Key);
    /* Only positive codes force an answer; ".result 0" acts as if the line were absent, so the
       figure is still needed. */
    if (Force > 0)
        return (nvmlReturn_t)Force;
    *Text = DeviceValue(Index, Key);
    return *Text ? kSuccess : kNotSupported;
}

/* Marked unused because its callers are all in the optional part, and a build without that part
   would warn. */
static __attribute__((unused)) nvmlReturn_t UnsignedFigure(nvmlDevice_t Device, const char* Key, unsigned int* Out)
{
    const char* Text = NULL;
    nvmlReturn_t Result = Figure(Device, Key, &Text);
    if (Result == kSuccess) {
        /* Checked only after the figure was found, so an absent figure answers 3 even for a null
           pointer. */
        if (!Out)
            return kInvalidArgument;
        *Out = (unsigned int)strtoul(Text, NULL, 10);
    }
    return Result;
}

static nvmlReturn_t TextFigure(nvmlDevice_t Device, const char* Key, char* Buffer, unsigned int Length)
{
    int Index = DeviceOf(Device);
    if (Index < 0)
        return kInvalidArgument;
    char FillKey[64];
    snprintf(FillKey, sizeof FillKey, "%s.fill", Key);
    const char* Fill = DeviceValue(Index, FillKey);
    /* Comes before the forced code and the plain text, so a fill line beats both. With N of 100
       and a buffer of 64, 64 bytes are written and no terminator, which tests callers that expect
       one. */
    if (Fill) {
        unsigned int Count = (unsigned int)strtoul(Fill, NULL, 10);
        memset(Buffer, 'N', Count < Length ? Count : Length);
        return kSuccess;
    }
    const char* Text = NULL;
    nvmlReturn_t Result = Figure(Device, Key, &Text);
    if (Result != kSuccess)
        return Result;
    /* The terminator needs room too: a text of 5 characters fits a buffer of 6 but not one of 5. */
    if (strlen(Text) + 1 > Length)
        return kInsufficientSize;
    memcpy(Buffer, Text, strlen(Text) + 1);
    return kSuccess;
}

/* ---- Required functions -------------------------------------------------------------- */

static nvmlReturn_t Init(void)
{
    /* Keeps no count of inits, and the other functions don't check for one. Both exported names
       log the same "nvmlInit", followed by the answer. */
    BEGIN
    long Force = Forced(-1, "init");
    Result = Force > 0 ? (nvmlReturn_t)Force : kSuccess;
    Log("nvmlInit %u", Result);
    END
}

static nvmlReturn_t GetCount(unsigned int* Count)
{
    /* "count 0" succeeds with zero devices, while a missing count line answers 3. */
    BEGIN
    long Force = Forced(-1, "count");
    if (Force > 0)
        Result = (nvmlReturn_t)Force;
    else if (!Value("count"))
        Result = kNotSupported;
    else
        *Count = (unsigned int)DeviceCount();
    END
}

static nvmlReturn_t GetHandle(unsigned int Index, nvmlDevice_t* Device)
{
    /* Valid indices run from 0 to count - 1. With "devI.handle null" the call succeeds but hands
       out a null handle, which DeviceOf turns down in later calls. */
    BEGIN
    if ((int)Index >= DeviceCount() || !Device) {
        Result = kInvalidArgument;
    } else {
        long Force = Forced((int)Index, "handle");
        const char* Text = DeviceValue((int)Index, "handle");
        if (Force > 0)
            Result = (nvmlReturn_t)Force;
        else
            *Device = (Text && strcmp(Text, "null") == 0) ? NULL : (nvmlDevice_t)(uintptr_t)(Index + 1);
    }
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetName(nvmlDevice_t Device, char* Name, unsigned int Length)
{
    BEGIN
    Result = TextFigure(Device, "name", Name, Length);
    END
}

/* Only logs: the scenario stays loaded and later calls are answered as before. */
EXPORT nvmlReturn_t nvmlShutdown(void)
{
    BEGIN
    Log("nvmlShutdown");
    END
}

#ifdef FAKE_NVML_VERSIONED
/* Callers look names up at run time, so a build with only one of these two groups shows whether
   they cope with the other being absent. Both groups can be built together. */
EXPORT nvmlReturn_t nvmlInit_v2(void) { return Init(); }
EXPORT nvmlReturn_t nvmlDeviceGetCount_v2(unsigned int* Count) { return GetCount(Count); }
EXPORT nvmlReturn_t nvmlDeviceGetHandleByIndex_v2(unsigned int Index, nvmlDevice_t* Device) { return GetHandle(Index, Device); }
#endif
#ifdef FAKE_NVML_PLAIN
EXPORT nvmlReturn_t nvmlInit(void) { return Init(); }
EXPORT nvmlReturn_t nvmlDeviceGetCount(unsigned int* Count) { return GetCount(Count); }
EXPORT nvmlReturn_t nvmlDeviceGetHandleByIndex(unsigned int Index, nvmlDevice_t* Device) { return GetHandle(Index, Device); }
#endif

/* ---- Optional functions -------------------------------------------------------------- */
#ifdef FAKE_NVML_OPTIONAL

typedef struct
{
    /* The order is that of NVML's memory structure, and the scenario lists its figures in the same
       order. */
    unsigned long long Total, Free, Used;
} FakeMemory;

/* Matches the real structure byte for byte: 16 + 5 * 4 + 32 = 68 bytes. Moving or resizing a field
   would make callers read the wrong place. */
typedef struct
{
    char BusIdLegacy[16];
    unsigned int Domain, Bus, Device, PciDeviceId, PciSubSystemId;
    char BusId[32];
} FakePciInfo;

EXPORT nvmlReturn_t nvmlSystemGetDriverVersion(char* Version, unsigned int Length)
{
    BEGIN
    const char* Text = Value("driver");
    /* Only a missing line or a short buffer fails here; no forced code is looked up for the driver
       version. */
    if (!Text)
        Result = kNotSupported;
    else if (strlen(Text) + 1 > Length)
        Result = kInsufficientSize;
    else
        memcpy(Version, Text, strlen(Text) + 1);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetUUID(nvmlDevice_t Device, char* Uuid, unsigned int Length)
{
    BEGIN
    Result = TextFigure(Device, "uuid", Uuid, Length);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetVbiosVersion(nvmlDevice_t Device, char* Version, unsigned int Length)
{
    BEGIN
    Result = TextFigure(Device, "vbios", Version, Length);
    END
}

static void CopyField(char* Field, size_t Size, const char* Text)
{
    /* Without a text the field keeps the zeros set by PciInfo. A longer text is cut, so the
       16-byte legacy field holds 15 characters at most. */
    if (Text) {
        strncpy(Field, Text, Size - 1);
        Field[Size - 1] = '\0';
    }
}

static __attribute__((unused)) nvmlReturn_t PciInfo(nvmlDevice_t Device, FakePciInfo* Info)
{
    int Index = DeviceOf(Device);
    if (Index < 0)
        return kInvalidArgument;
    const char* BusId = DeviceValue(Index, "pci_bus_id");
    const char* Legacy = DeviceValue(Index, "pci_bus_id_legacy");
    /* The forced answer goes by the key "pci", so the scenario line is "devI.pci.result R", not
       one named after the bus id keys. */
    long Force = Forced(Index, "pci");
    if (Force > 0)
        return (nvmlReturn_t)Force;
    /* Either of the two ids is enough; the other field then stays empty. */
    if (!BusId && !Legacy)
        return kNotSupported;
    /* Leaves the domain, bus, device and id numbers at zero; only the two texts are filled from
       the scenario. */
    memset(Info, 0, sizeof *Info);
    CopyField(Info->BusId, sizeof Info->BusId, BusId);
    CopyField(Info->BusIdLegacy, sizeof Info->BusIdLegacy, Legacy);
    return kSuccess;
}

#ifdef FAKE_NVML_VERSIONED
EXPORT nvmlReturn_t nvmlDeviceGetPciInfo_v3(nvmlDevice_t Device, FakePciInfo* Info)
{
    BEGIN
    Result = PciInfo(Device, Info);
    END
}
#endif

/* Makes one exported function for each figure that is a single unsigned number. */
#define UNSIGNED_QUERY(Symbol, Key)                              \
    EXPORT nvmlReturn_t Symbol(nvmlDevice_t Device, unsigned int* Out) \
    {                                                            \
        BEGIN                                                    \
        Result = UnsignedFigure(Device, Key, Out);               \
        END                                                      \
    }

/* The numbers go out as the scenario has them, with no conversion, so power figures must be
   written in milliwatts, as NVML reports them. */
UNSIGNED_QUERY(nvmlDeviceGetArchitecture, "arch")
UNSIGNED_QUERY(nvmlDeviceGetPowerUsage, "power_usage")
UNSIGNED_QUERY(nvmlDeviceGetEnforcedPowerLimit, "enforced_limit")
UNSIGNED_QUERY(nvmlDeviceGetPowerManagementLimit, "pm_limit")
UNSIGNED_QUERY(nvmlDeviceGetPowerManagementDefaultLimit, "default_limit")
UNSIGNED_QUERY(nvmlDeviceGetFanSpeed, "fan")
UNSIGNED_QUERY(nvmlDeviceGetPerformanceState, "pstate")
UNSIGNED_QUERY(nvmlDeviceGetCurrPcieLinkGeneration, "pcie_gen")
UNSIGNED_QUERY(nvmlDeviceGetCurrPcieLinkWidth, "pcie_width")

static nvmlReturn_t MemoryFigure(nvmlDevice_t Device, const char* Key, FakeMemory* Out)
{
    const char* Text = NULL;
    nvmlReturn_t Result = Figure(Device, Key, &Text);
    /* All three numbers are needed: "8192 4096" answers 3. */
    if (Result == kSuccess && sscanf(Text, "%llu %llu %llu", &Out->Total, &Out->Free, &Out->Used) != 3)
        Result = kNotSupported;
    return Result;
}

EXPORT nvmlReturn_t nvmlDeviceGetMemoryInfo(nvmlDevice_t Device, FakeMemory* Out)
{
    BEGIN
    Result = MemoryFigure(Device, "mem", Out);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetBAR1MemoryInfo(nvmlDevice_t Device, FakeMemory* Out)
{
    BEGIN
    Result = MemoryFigure(Device, "bar1", Out);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetTemperature(nvmlDevice_t Device, unsigned int Sensor, unsigned int* Out)
{
    /* Sensor 0 is the GPU die in NVML. Any other is turned down before the handle or the scenario
       is looked at. */
    BEGIN
    Result = Sensor == 0 ? UnsignedFigure(Device, "temp", Out) : kInvalidArgument;
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetUtilizationRates(nvmlDevice_t Device, unsigned int* Out)
{
    BEGIN
    const char* Text = NULL;
    Result = Figure(Device, "util", &Text);
    /* The caller's structure is seen as two unsigned numbers in a row, GPU first and memory
       second. */
    if (Result == kSuccess && sscanf(Text, "%u %u", &Out[0], &Out[1]) != 2)
        Result = kNotSupported;
    END
}

static nvmlReturn_t TwoFigures(nvmlDevice_t Device, const char* Key, unsigned int* First, unsigned int* Second)
{
    const char* Text = NULL;
    nvmlReturn_t Result = Figure(Device, Key, &Text);
    if (Result == kSuccess) {
        unsigned int A = 0, B = 0;
        /* The second number may be left out: "35 500" gives 35 and 500, while "35" gives 35 and
           1000. This holds for the limit constraints too. */
        int Read = sscanf(Text, "%u %u", &A, &B);
        if (Read < 1)
            return kNotSupported;
        *First = A;
        *Second = Read == 2 ? B : 1000;
    }
    return Result;
}

EXPORT nvmlReturn_t nvmlDeviceGetPowerManagementLimitConstraints(nvmlDevice_t Device, unsigned int* Minimum, unsigned int* Maximum)
{
    BEGIN
    Result = TwoFigures(Device, "limit_constraints", Minimum, Maximum);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetEncoderUtilization(nvmlDevice_t Device, unsigned int* Percent, unsigned int* Period)
{
    BEGIN
    Result = TwoFigures(Device, "encoder", Percent, Period);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetDecoderUtilization(nvmlDevice_t Device, unsigned int* Percent, unsigned int* Period)
{
    BEGIN
    Result = TwoFigures(Device, "decoder", Percent, Period);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetClockInfo(nvmlDevice_t Device, unsigned int Type, unsigned int* Out)
{
    BEGIN
    char Key[32];
    /* Type 1 reads "clock.1". No type is refused as such; one without a line answers 3. */
    snprintf(Key, sizeof Key, "clock.%u", Type);
    Result = UnsignedFigure(Device, Key, Out);
    END
}

/* Counter 1 is received and 0 sent data, as in NVML; any value other than 1 reads the sent figure. */
EXPORT nvmlReturn_t nvmlDeviceGetPcieThroughput(nvmlDevice_t Device, unsigned int Counter, unsigned int* Out)
{
    BEGIN
    Result = UnsignedFigure(Device, Counter == 1 ? "pcie_rx" : "pcie_tx", Out);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetCurrentClocksThrottleReasons(nvmlDevice_t Device, unsigned long long* Out)
{
    BEGIN
    const char* Text = NULL;
    Result = Figure(Device, "throttle", &Text);
    /* Base 0 accepts hexadecimal as well, so "0x4" and "4" give the same mask. */
    if (Result == kSuccess)
        *Out = strtoull(Text, NULL, 0);
    END
}

/* Process entries as the drivers write them: pid, padding, memory, then (24 and 32 bytes)
   the GPU and compute instance ids, then (32 bytes) the protected memory figure. */
static nvmlReturn_t Processes(nvmlDevice_t Device, const char* Key, unsigned int* Count, unsigned char* Entries)
{
    int Index = DeviceOf(Device);
    if (Index < 0 || !Count)
        return kInvalidArgument;
    long Force = Forced(Index, Key);
    if (Force > 0)
        return (nvmlReturn_t)Force;
    const char* Text = DeviceValue(Index, Key);
    const char* StrideText = DeviceValue(Index, "proc_stride");
    /* One stride serves all the function names, so a scenario can pair any of them with any entry
       layout. */
    unsigned int Stride = StrideText ? (unsigned int)atoi(StrideText) : 24;
    char CountKey[64];
    snprintf(CountKey, sizeof CountKey, "%s.count", Key);
    const char* CountText = DeviceValue(Index, CountKey);

    unsigned int Listed = 0;
    /* Counts the entries: "100:5 200:6" gives 2. With no list line the count is 0, which is a
       success and not "not supported". */
    for (const char* Cursor = Text; Cursor && *Cursor;) {
        while (*Cursor == ' ')
            ++Cursor;
        if (!*Cursor)
            break;
        ++Listed;
        Cursor = strchr(Cursor, ' ');
    }
    /* The count line replaces the real number. With 2 entries listed and a count of 5, a caller
       with room for 5 gets two entries filled and is told 5. */
    unsigned int Reported = CountText ? (unsigned int)strtoul(CountText, NULL, 10) : Listed;
    /* The sizing query: a null buffer answers 7 with the number needed, or 0 when there is nothing
       to list. */
    if (!Entries) {
        *Count = Reported;
        return Reported ? kInsufficientSize : kSuccess;
    }
    if (*Count < Reported) {
        *Count = Reported;
        return kInsufficientSize;
    }
    unsigned int Written = 0;
    /* Stops at the caller's capacity as well as at the end of the text, so Entries must hold
       *Count entries of Stride bytes. */
    for (const char* Cursor = Text; Cursor && *Cursor && Written < *Count;) {
        while (*Cursor == ' ')
            ++Cursor;
        if (!*Cursor)
            break;
        unsigned long long Pid = strtoull(Cursor, NULL, 0);
        const char* Colon = strchr(Cursor, ':');
        /* An entry without a colon reports zero bytes of memory. */
        unsigned long long Bytes = Colon ? strtoull(Colon + 1, NULL, 0) : 0;
        unsigned char* Out = Entries + (size_t)Written * Stride;
        /* Clears the padding after the pid and, with 32 bytes, the last figure, which is not
           written below. */
        memset(Out, 0, Stride);
        unsigned int Pid32 = (unsigned int)Pid;
        memcpy(Out, &Pid32, 4);
        /* The memory figure is 8 bytes wide and so starts at offset 8, after the 4-byte pid and 4
           bytes of padding. */
        memcpy(Out + 8, &Bytes, 8);
        /* A 16-byte entry ends before these ids; writing them there would spill into the next
           entry or past the buffer. */
        if (Stride >= 24) {
            unsigned int NoInstance = 0xFFFFFFFFu;
            memcpy(Out + 16, &NoInstance, 4);
            memcpy(Out + 20, &NoInstance, 4);
        }
        ++Written;
        /* Moves to the blank after this entry, or to NULL after the last one, which ends the loop. */
        Cursor = strchr(Cursor, ' ');
    }
    *Count = Reported;
    return kSuccess;
}

#define PROCESS_QUERY(Symbol, Key)                                                     \
    EXPORT nvmlReturn_t Symbol(nvmlDevice_t Device, unsigned int* Count, void* Entries) \
    {                                                                                  \
        BEGIN                                                                          \
        Result = Processes(Device, Key, Count, Entries);                               \
        END                                                                            \
    }

#ifdef FAKE_NVML_VERSIONED
/* The versioned names differ only in name: "proc_stride" and not the suffix decides the size of an
   entry. */
PROCESS_QUERY(nvmlDeviceGetComputeRunningProcesses_v3, "compute_procs")
PROCESS_QUERY(nvmlDeviceGetGraphicsRunningProcesses_v3, "graphics_procs")
PROCESS_QUERY(nvmlDeviceGetComputeRunningProcesses_v2, "compute_procs")
PROCESS_QUERY(nvmlDeviceGetGraphicsRunningProcesses_v2, "graphics_procs")
#endif
#ifdef FAKE_NVML_PLAIN
PROCESS_QUERY(nvmlDeviceGetComputeRunningProcesses, "compute_procs")
PROCESS_QUERY(nvmlDeviceGetGraphicsRunningProcesses, "graphics_procs")
#endif

/* A list of MHz figures: answers like the library's count-then-fill queries. */
static nvmlReturn_t ClockList(int Index, const char* Key, unsigned int* Count, unsigned int* Clocks)
{
    long Force = Forced(Index, Key);
    if (Force > 0)
        return (nvmlReturn_t)Force;
    const char* Text = DeviceValue(Index, Key);
    if (!Text)
        return kNotSupported;
    unsigned int Values[512];
    unsigned int Listed = 0;
    char* End = NULL;
    /* Reads at most 512 figures, the size of Values. strtoul skips the blanks, and the loop ends
       at the first text that is no number. */
    for (const char* Cursor = Text; *Cursor && Listed < 512; Cursor = End) {
        unsigned long Clock = strtoul(Cursor, &End, 10);
        if (End == Cursor)
            break;
        Values[Listed++] = (unsigned int)Clock;
    }
    char CountKey[96];
    snprintf(CountKey, sizeof CountKey, "%s.count", Key);
    const char* CountText = DeviceValue(Index, CountKey);
    unsigned int Reported = CountText ? (unsigned int)strtoul(CountText, NULL, 10) : Listed;
    /* Unlike the process query, a null buffer answers 7 even when the list is empty. */
    if (!Clocks || *Count < Reported) {
        *Count = Reported;
        return kInsufficientSize;
    }
    /* With 2 clocks listed, a count line of 5 and room for 5, two are copied and *Count comes back
       as 2. */
    for (unsigned int Item = 0; Item < Listed && Item < *Count; ++Item)
        Clocks[Item] = Values[Item];
    *Count = Listed;
    return kSuccess;
}

EXPORT nvmlReturn_t nvmlDeviceGetSupportedMemoryClocks(nvmlDevice_t Device, unsigned int* Count, unsigned int* Clocks)
{
    BEGIN
    int Index = DeviceOf(Device);
    Result = Index < 0 || !Count ? kInvalidArgument : ClockList(Index, "mem_clocks", Count, Clocks);
    END
}

EXPORT nvmlReturn_t nvmlDeviceGetSupportedGraphicsClocks(nvmlDevice_t Device, unsigned int MemoryClock, unsigned int* Count,
                                                         unsigned int* Clocks)
{
    BEGIN
    int Index = DeviceOf(Device);
    char Key[64];
    /* Memory clock 810 reads "graphics_clocks.810"; a memory clock without such a line answers 3. */
    snprintf(Key, sizeof Key, "graphics_clocks.%u", MemoryClock);
    Result = Index < 0 || !Count ? kInvalidArgument : ClockList(Index, Key, Count, Clocks);
    END
}

/* Records the call and changes nothing else: a new limit or lock doesn't show in later queries
   unless the scenario changes. A bad handle is turned down before logging, so it leaves no line. */
static nvmlReturn_t Control(nvmlDevice_t Device, const char* Key, const char* Call, unsigned int First,
                            unsigned int Second, int Arguments)
{
    int Index = DeviceOf(Device);
    if (Index < 0)
        return kInvalidArgument;
    long Force = Forced(Index, Key);
    nvmlReturn_t Result = Force > 0 ? (nvmlReturn_t)Force : kSuccess;
    /* Arguments says how many numbers belong in the line, as in "SetGpuLockedClocks 0 1200 1500 ->
       0". A call refused by a forced code is logged as well, with that code at the end. */
    if (Arguments == 2)
        Log("%s %d %u %u -> %u", Call, Index, First, Second, Result);
    else if (Arguments == 1)
        Log("%s %d %u -> %u", Call, Index, First, Result);
    else
        Log("%s %d -> %u", Call, Index, Result);
    return Result;
}

EXPORT nvmlReturn_t nvmlDeviceSetGpuLockedClocks(nvmlDevice_t Device, unsigned int Minimum, unsigned int Maximum)
{
    BEGIN
    Result = Control(Device, "set_gpu_locked", "SetGpuLockedClocks", Minimum, Maximum, 2);
    END
}

EXPORT nvmlReturn_t nvmlDeviceSetMemoryLockedClocks(nvmlDevice_t Device, unsigned int Minimum, unsigned int Maximum)
{
    BEGIN
    Result = Control(Device, "set_mem_locked", "SetMemoryLockedClocks", Minimum, Maximum, 2);
    END
}

EXPORT nvmlReturn_t nvmlDeviceSetPowerManagementLimit(nvmlDevice_t Device, unsigned int Milliwatts)
{
    BEGIN
    Result = Control(Device, "set_power_limit", "SetPowerManagementLimit", Milliwatts, 0, 1);
    END
}

#ifdef FAKE_NVML_RESET
/* Has a switch of its own, so a library can be built that sets locked clocks but has no function
   to reset them. */
EXPORT nvmlReturn_t nvmlDeviceResetGpuLockedClocks(nvmlDevice_t Device)
{
    BEGIN
    Result = Control(Device, "reset_gpu_locked", "ResetGpuLockedClocks", 0, 0, 0);
    END
}

EXPORT nvmlReturn_t nvmlDeviceResetMemoryLockedClocks(nvmlDevice_t Device)
{
    BEGIN
    Result = Control(Device, "reset_mem_locked", "ResetMemoryLockedClocks", 0, 0, 0);
    END
}
#endif

#endif /* FAKE_NVML_OPTIONAL */
