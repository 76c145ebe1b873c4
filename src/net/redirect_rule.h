// Which redirects a transfer follows. The program's client follows them itself (the
// internet stack would follow one from https to plain http), and the check's client
// follows them by the same rule.
#pragma once

#include <cstdint>

namespace net {

// At most this many redirects in one transfer; the next one ends it.
inline constexpr int kMaxRedirects = 10;

// The answers whose Location is followed.
[[nodiscard]] bool IsRedirectStatus(int64_t status);

enum class Scheme { kOther, kHttp, kHttps };

enum class RedirectRefusal { kNone, kNotWeb, kSecureToPlain, kTooMany };

// Whether the redirect number `redirects` (0 for the first) of a transfer, from an address
// of scheme `from` to one of scheme `to`, is followed: only to http or https, never from
// https back to plain http, and at most kMaxRedirects of them.
[[nodiscard]] RedirectRefusal JudgeRedirect(Scheme from, Scheme to, int redirects);

}  // namespace net
