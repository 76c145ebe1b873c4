// Talks to the local test HTTP server (tests/e2e/server.py) that tools/wine/with-test-server
// starts and names in PDROP_TEST_SERVER. Plain sockets, so that scripting the server
// never goes through the HTTP code under test.
#pragma once

#include <string>
#include <vector>

namespace testserver {

// "http://127.0.0.1:PORT", or empty when the tests run without the server.
std::string BaseUrl();
std::string Url(const std::string& path);

// Forgets every route and logged request.
void Reset();

// Scripts the answer for `path`. `fieldsJson` holds the answer's JSON fields without braces,
// e.g. R"("status": 404, "body": "gone")", or R"("sequence": [...])".
void Route(const std::string& path, const std::string& fieldsJson);

struct Request {
  std::string method;
  std::string path;    // without query
  std::string target;  // as sent: origin form, or absolute form through a proxy
  std::string host;    // the host asked for
};
// Logged requests, oldest first; only those for `path` when it is given.
std::vector<Request> Requests(const std::string& path = std::string());

// JSON helpers for the answer fields.
std::string JsonText(const std::string& text);  // a quoted JSON string of ASCII text
std::string Base64(const std::string& bytes);

// The generated body of the "size" field: byte i is i % 251.
std::string PatternBody(size_t size);

}  // namespace testserver
