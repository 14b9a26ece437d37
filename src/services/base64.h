#pragma once
// Standard base64 (RFC 4648, "+/" alphabet), as the lobby's password hash and SSH's key
// fingerprints are written.

#include <string>
#include <string_view>

namespace tarvik_io {

// bPad: "=" up to a multiple of four characters; ssh-keygen's fingerprints have none.
std::string Base64Encode(std::string_view Bytes, bool bPad = true);

} // namespace tarvik_io
