// The signer's chain as the machine alone vouches for it. Roots come from the local
// machine's stores only: a root in the current user's store can be added by any program
// of the user, so it must not make a program trusted for the elevated process.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace install {

// Builds the chain of `signer` as of `asOf` (the signature's time stamp, or now), with
// the certificates that came with the signature `message`, ending in a root of the
// local machine, for code signing, under the Authenticode policy. A root the machine has
// not fetched yet may come through Windows' automatic root update, within 15 s; nothing
// is fetched from an address a certificate names. Revocation is looked up in what the
// machine already holds, never on the network: a revoked certificate is refused, one
// that nothing on the machine tells about is not. Returns the refusal, or
// empty with `keyHashes` set to the SHA-256 of each certificate's SubjectPublicKeyInfo,
// the signer first and the root last.
std::string CheckMachineChain(PCCERT_CONTEXT signer, HCRYPTMSG message, const FILETIME& asOf,
                              std::vector<std::string>& keyHashes);

// Builds the chain of a time stamp's signer, `chain[0]`, as of `asOf` (the time it
// stamped), for time stamping, with the rest of `chain` (what the signature check found)
// as intermediates only, ending in a root of the local machine. Returns the refusal, or
// empty: then the stamp's time may stand for the signature's.
std::string CheckMachineTimeStamper(const PCCERT_CONTEXT* chain, size_t count, const FILETIME& asOf);

}  // namespace install
