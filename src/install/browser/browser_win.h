// Opening web addresses in Internet Explorer. The browser is found only where an
// ordinary process cannot put one (the machine-wide registration, the Program Files
// folder) and started with the desktop user's rights, never the program's own.
#pragma once

#include <string>

namespace install {

// Full path of the browser: the machine-wide App Paths registration of "iexplore.exe"
// when it names an existing file inside the Program Files folder by an absolute path
// without environment variables, else "<Program Files>\Internet Explorer\iexplore.exe"
// when that exists; empty when neither does.
std::wstring FindBrowser();

// Opens an http(s) address (see BrowserSafeUrl) in the browser, passed as one quoted
// argument; any other text, or a machine without the browser, opens nothing.
void OpenUrl(const std::string& url);

}  // namespace install
