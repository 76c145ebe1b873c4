#include "net/resume.h"

#include "platform/ascii.h"
#include "platform/number_digits.h"

namespace net {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole decimal number without sign: the parts of a Content-Range have none.
bool ParseCount(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;  // 18 digits always fit 63 bits
  value = 0;
  for (const char c : text) {
    if (!platform::IsAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string HeaderValue(const std::string& head, std::string_view name) {
  std::string_view rest = head;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == rest.size() ? end : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && platform::EqualsIgnoringAsciiCase(Trim(line.substr(0, colon)), name))
      return std::string(Trim(line.substr(colon + 1)));
  }
  return std::string();
}

std::string ResumeValidator(const std::string& head) {
  const std::string etag = HeaderValue(head, "ETag");
  // A weak ETag starts with W/; one without quotes is not one at all. A server that gave
  // any ETag compares by it, so its date is no proof that the file is the same.
  std::string validator = etag.empty() ? HeaderValue(head, "Last-Modified")
                          : etag.size() >= 2 && etag.front() == '"' && etag.back() == '"' ? etag
                                                                                          : std::string();
  // It is sent back in a request header: a control byte would end that header early.
  for (const char c : validator) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string();
  }
  return validator;
}

bool ParseContentRange(const std::string& text, ContentRange& range) {
  std::string_view rest = Trim(text);
  constexpr std::string_view kUnit = "bytes ";
  if (rest.substr(0, kUnit.size()) != kUnit) return false;
  rest.remove_prefix(kUnit.size());
  const size_t dash = rest.find('-');
  const size_t slash = rest.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return false;
  ContentRange parsed;
  if (!ParseCount(rest.substr(0, dash), parsed.first) ||
      !ParseCount(rest.substr(dash + 1, slash - dash - 1), parsed.last) ||
      !ParseCount(rest.substr(slash + 1), parsed.total))
    return false;
  if (parsed.first > parsed.last || parsed.last >= parsed.total) return false;
  range = parsed;
  return true;
}

std::string ResumePoint::Request() {
  ranged_ = held_ > 0;
  if (!ranged_) return std::string();
  return "Range: bytes=" + platform::SignedDecimalText(held_) + "-\r\nIf-Range: " + validator_ + "\r\n";
}

int64_t ResumePoint::Admit(int32_t status, int64_t announced, const std::string& head) {
  if (status == 200) {  // a whole body: the first answer, or the server ignored the range or has a new file
    held_ = 0;
    offset_ = 0;
    total_ = announced;
    validator_ = ResumeValidator(head);
    return 0;
  }
  if (status == 206 && ranged_) {
    ContentRange range;
    const bool rest = ParseContentRange(HeaderValue(head, "Content-Range"), range) && range.first == held_ &&
                      range.total == total_ && range.last == total_ - 1 &&
                      (announced < 0 || announced == total_ - held_);
    if (rest) {
      offset_ = held_;
      return held_;
    }
    Forget();  // the server sends something else than the rest of the held file
    return kRefused;
  }
  // A 416 says the held bytes do not fit the server's file; any other answer (a passing
  // 503, a 404) says nothing about them, and they stay for the next try.
  if (status == 416 || status == 206) Forget();
  return kRefused;
}

bool ResumePoint::Whole(int64_t received, bool complete) const {
  // The rest of a file ends where the file does, whatever its answer announced.
  if (offset_ > 0) return offset_ + received == total_;
  return complete;
}

void ResumePoint::Ended(int64_t received, bool whole) {
  const int64_t held = offset_ + received;
  if (whole || validator_.empty() || total_ <= 0 || held <= 0 || held >= total_) {
    Forget();
    return;
  }
  held_ = held;
}

void ResumePoint::Forget() {
  held_ = 0;
  total_ = -1;
  validator_.clear();
  offset_ = 0;
}

}  // namespace net
