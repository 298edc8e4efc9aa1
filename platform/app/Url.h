#pragma once

#include <string>

// A URL text as it was given, with its scheme and, for file URLs, the path.
// "file:///a%20b.txt" has scheme "file" and path "/a b.txt"; "/a b.txt" has
// no scheme and is its own path; "https://x.org/p" has scheme "https".
class Url {
 public:
  Url() = default;
  explicit Url(std::string text);

  const std::string& absoluteString() const { return text_; }
  // Empty when the text does not start with "letters:" (RFC 3986 scheme).
  const std::string& scheme() const { return scheme_; }
  // The file-system path of a file URL (percent-decoded) or of a plain path;
  // the part after "scheme://host" otherwise.
  const std::string& path() const { return path_; }
  bool isFileUrl() const { return scheme_ == "file" || (scheme_.empty() && !text_.empty() && text_[0] == '/'); }
  // The last path component.
  std::string lastPathComponent() const;

  static std::string percentDecode(const std::string& text);

 private:
  std::string text_;
  std::string scheme_;
  std::string path_;
};
