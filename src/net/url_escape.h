// Web addresses reach the internet stack as ASCII. The configured ones are GBK texts; the
// stack's ANSI functions would read their other bytes in the system's code page, which
// on most players' Windows is not GBK's, and send something else.
#pragma once

#include <string>
#include <string_view>

namespace net {

// `url` with every byte from 0x80 up after the host written as "%XX", so that the server
// receives the same bytes on every system; the scheme and host are left as they are. A
// relative reference is escaped whole.
std::string EscapeNonAsciiBytes(std::string_view url);

}  // namespace net
