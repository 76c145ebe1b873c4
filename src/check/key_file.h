// A configuration key named by a PEM file, as the kit's settings name them: a public key
// or the private key make-site signs with, whose public half it holds.
#pragma once

#include <string>
#include <string_view>

namespace check {

// The P-256 public key of a PEM "PUBLIC KEY", "PRIVATE KEY" (PKCS #8) or "EC PRIVATE KEY"
// (SEC 1) as base64 of its DER SubjectPublicKeyInfo, the form of the build setting.
// False with a reason for anything else, and for a private key written without its
// public half.
[[nodiscard]] bool PublicKeyOfPem(std::string_view pem, std::string& base64, std::string& problem);

}  // namespace check
