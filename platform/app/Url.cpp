/*
 * Splits a URL text into a scheme and a path. The scheme is the leading run before the first
 * colon, a "//host" part is skipped, and any query or fragment is cut off. The rest is
 * percent-decoded. Text without a scheme is kept whole as its own path.
 */
#include "platform/app/Url.h"

#include <cctype>
#include <utility>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text must start with a letter and hold only letters, digits, '+', '-' or '.' before the
// first ':'. So "a1:x" gives "a1", while "1a:x", "a b:x" and text with no colon give empty.
std::string schemeOf(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
  for (size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') return text.substr(0, i);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

}  // namespace

Url::Url(std::string text) : text_(std::move(text)) {
  scheme_ = schemeOf(text_);
  if (scheme_.empty()) {
    path_ = text_;
    return;
  }
  std::string rest = text_.substr(scheme_.size() + 1);
  if (rest.rfind("//", 0) == 0) {
    const size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  const size_t end = rest.find_first_of("?#");
  if (end != std::string::npos) rest.resize(end);
  path_ = percentDecode(rest);
}

std::string Url::lastPathComponent() const {
  std::string p = path_;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Url::percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two characters after it, and both must be hex; otherwise "%zz" or a trailing
    // "%4" is copied as is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}
