// Child of harness.leak_scan: puts a thread's dynamic TLS block of the module given as argv[1]
// 16 bytes past a page boundary, then exits while that thread still runs, so the leak check at
// exit scans it. Prints the block's offset within its page; exit status is the sanitizer's.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

int main(int Argc, char** Argv)
{
    if (Argc < 2)
        return 2;
    void* Module = ::dlopen(Argv[1], RTLD_NOW);
    if (!Module) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    using TouchFn = char* (*)();
    const auto Touch = reinterpret_cast<TouchFn>(::dlsym(Module, "TouchThreadBuffer"));
    if (!Touch)
        return 2;

    std::atomic<bool> bReady{false};
    // Never destroyed, so the chunks it keeps stay reachable at the exit-time scan.
    static auto* const Kept = new std::vector<void*>;
    std::thread Holder([&] {
        // The block is a 32-byte malloc: with the quarantine off, the first chunks of that size
        // the thread frees are the ones it gets next, so only page-offset-16 chunks are freed.
        int Freed = 0;
        while (Freed < 8) {
            void* Chunk = std::malloc(32);
            if ((reinterpret_cast<std::uintptr_t>(Chunk) & 0xfff) == 0x10) {
                std::free(Chunk);
                ++Freed;
            } else {
                Kept->push_back(Chunk);
            }
        }
        const char* Block = Touch();
        std::printf("block at page offset 0x%x\n", unsigned(reinterpret_cast<std::uintptr_t>(Block) & 0xfff));
        std::fflush(stdout);
        bReady = true;
        for (;;)
            ::pause();
    });
    Holder.detach();
    while (!bReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}
