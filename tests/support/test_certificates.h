#pragma once
// A certificate authority and a server certificate for 127.0.0.1, made with openssl in a
// folder of the test's, for loopback HTTPS peers: Folder/ca.pem (trust it through
// CURL_CA_BUNDLE or wget's ca_certificate), Folder/server.pem and Folder/server.key.

#include <string>

namespace tarvik_test {

// bUntrusted: the server certificate is signed by a second CA ("other"), not by ca.pem.
// False with openssl's complaint in Failure.
bool MakeLoopbackCertificates(const std::string& Folder, bool bUntrusted, std::string& Failure);

} // namespace tarvik_test
