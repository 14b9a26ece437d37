#pragma once
// Whether this program was built with AddressSanitizer: the leak checker's tests run only there.

inline bool SanitizedWithAddress()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}
