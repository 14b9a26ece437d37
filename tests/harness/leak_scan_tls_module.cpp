// A module whose thread-local block the dynamic linker allocates with malloc when a thread
// first touches it (dlopen'ed, so not in the static TLS area).
extern "C" {
thread_local char Buffer[32];

char* TouchThreadBuffer()
{
    Buffer[0] = 1;
    return Buffer;
}
}
