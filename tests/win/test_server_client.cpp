/*
 * Scripts and queries a test HTTP server over plain Winsock sockets. Control commands and the
 * request log both go through Send, which opens a connection, sends one request, reads until the
 * server closes and splits the answer into status and body. Problems are recorded as test failures
 * rather than thrown, so callers carry on with the Response they get. Between calls only the
 * Winsock session is kept; the server's address is read from the environment each time.
 */
#include "test_server_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testserver {
namespace {

struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockSession() { WSACleanup(); }
};

struct Response {
  int status = 0;
  std::string body;
};

// One request over a fresh connection; the server closes it after answering.
Response Send(const std::string& method, const std::string& target, const std::string& body) {
  // Winsock starts with the first request and is cleaned up at process exit, so later calls share
  // one session.
  static WinsockSession session;
  Response response;
  const std::string base = BaseUrl();
  // The last colon is the one before the port; the first belongs to "http:".
  const size_t colon = base.rfind(':');
  if (base.empty() || colon == std::string::npos) {
    ADD_FAILURE() << "PDROP_TEST_SERVER is not set: run under tools/wine/with-test-server";
    return response;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(base.c_str() + colon + 1)));
  // Only the port is taken from the base URL; the connection goes to the loopback address whatever
  // host it names.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    ADD_FAILURE() << "cannot reach the test server at " << base;
    return response;
  }
  const std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string raw;
  char buffer[4096];
  // Zero means the server closed the connection, a negative result an error; both end the loop,
  // and the check below judges what arrived.
  for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, n);
  closesocket(s);
  const size_t headEnd = raw.find("\r\n\r\n");
  if (raw.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos) {
    ADD_FAILURE() << "bad answer from the test server: " << raw;
    return response;
  }
  // In "HTTP/1.0 200 OK" the first space is at 8, so atoi starts at 9 and stops after 200.
  response.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  response.body = raw.substr(headEnd + 4);
  return response;
}

void Control(const std::string& method, const std::string& command, const std::string& body) {
  // When Send fails, the status is still 0, so the command is reported here as well.
  const Response r = Send(method, "/__control/" + command, body);
  EXPECT_EQ(r.status, 200) << command << ": " << r.body;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept, so n separators give n + 1 parts: "a,,b" split at commas gives "a", ""
  // and "b", and an empty text gives one empty part.
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string QueryEscape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would be invalid for isalnum and would index
  // before the hex table. A space (0x20) becomes %20, and "&" becomes %26 instead of ending the
  // parameter.
  for (unsigned char c : text) {
    if (isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string BaseUrl() {
  const char* value = std::getenv("PDROP_TEST_SERVER");
  return value ? value : "";
}

std::string Url(const std::string& path) { return BaseUrl() + path; }

void Reset() { Control("POST", "reset", ""); }

void Route(const std::string& path, const std::string& fieldsJson) {
  // The fields are pasted in unescaped after a comma, so they must be valid JSON members and not
  // empty.
  Control("POST", "route", "{\"path\": " + JsonText(path) + ", " + fieldsJson + "}");
}

std::vector<Request> Requests(const std::string& path) {
  std::string target = "/__control/requests?format=text";
  if (!path.empty()) target += "&path=" + QueryEscape(path);
  const Response r = Send("GET", target, "");
  EXPECT_EQ(r.status, 200) << r.body;
  std::vector<Request> requests;
  for (const std::string& line : Split(r.body, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    // This also drops the empty part that Split returns after a final newline; a line with an
    // empty field still has four.
    if (fields.size() == 4) requests.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return requests;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form a 24-bit group, cut into four 6-bit digits; missing bytes count as zero and
    // show as "=". The single byte "M" (0x4D) gives digits 19 and 16, hence "TQ==".
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(group >> 18) & 63];
    out += digits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[group & 63] : '=';
  }
  return out;
}

std::string PatternBody(size_t size) {
  std::string body(size, '\0');
  // As 251 is prime, the pattern does not line up with power-of-two blocks: the byte at 256 is 5,
  // not 0, so a misplaced block shows.
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i % 251);
  return body;
}

}  // namespace testserver
