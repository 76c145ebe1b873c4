#include "net/redirect_rule.h"

namespace net {

bool IsRedirectStatus(int64_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectRefusal JudgeRedirect(Scheme from, Scheme to, int redirects) {
  if (to == Scheme::kOther) return RedirectRefusal::kNotWeb;
  if (from == Scheme::kHttps && to != Scheme::kHttps) return RedirectRefusal::kSecureToPlain;
  if (redirects >= kMaxRedirects) return RedirectRefusal::kTooMany;
  return RedirectRefusal::kNone;
}

}  // namespace net
