// Which web addresses may be handed to the browser. The address becomes the browser's
// whole command line, so it must stay one plain http(s) argument.
#pragma once

#include <string>
#include <string_view>

namespace install {

// The address to pass to the browser: `url` with every blank written as "%20". Empty
// when `url` is not http:// or https:// (scheme in any letter case) or holds a double
// quote or a control character, none of which belong in an address.
std::string BrowserSafeUrl(std::string_view url);

}  // namespace install
