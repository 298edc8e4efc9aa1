#pragma once

#include <memory>
#include <string>

namespace testsupport {

// The process's C locale (all categories) set to `name` while alive, as a
// host sets the user's locale with setlocale(LC_ALL, ...); the earlier one is
// put back afterwards. active() tells whether the system has that locale.
// Tests only: not thread-safe.
class ScopedLocale {
 public:
  explicit ScopedLocale(const std::string& name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool active() const { return active_; }

  // A locale whose decimal mark is a comma (as de_DE's): compiled once per
  // process with localedef into a temporary folder, so that no system locale
  // and no root are needed. Null when localedef is missing or fails.
  static std::unique_ptr<ScopedLocale> commaDecimal();

 private:
  ScopedLocale() = default;
  bool set(const std::string& name, const std::string& localePath);

  std::string saved_;
  bool active_ = false;
};

}  // namespace testsupport
