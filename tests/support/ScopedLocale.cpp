#include "support/ScopedLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace testsupport {

namespace {

// Only the number category differs from POSIX: a comma for the decimal mark
// and a full stop between groups of three digits.
constexpr const char* kCommaSource =
    "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
    "LC_COLLATE\ncopy \"POSIX\"\nEND LC_COLLATE\n"
    "LC_MONETARY\ncopy \"POSIX\"\nEND LC_MONETARY\n"
    "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n"
    "LC_TIME\ncopy \"POSIX\"\nEND LC_TIME\n"
    "LC_MESSAGES\ncopy \"POSIX\"\nEND LC_MESSAGES\n";
constexpr const char* kCommaName = "tarvo_COMMA";

// The folder holding the compiled comma locale; empty when it could not be made.
const std::string& commaLocaleFolder() {
  static TempFolder folder;
  static const std::string made = [] {
    if (folder.path().empty()) return std::string();
    const std::string source = folder.path() + "/comma.src";
    std::ofstream(source) << kCommaSource;
    // -c: the categories left out (paper, names, ...) are only warned about.
    const std::string command = "localedef -c -i '" + source + "' -f ANSI_X3.4-1968 '" + folder.path() + "/" +
                                kCommaName + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    (void)status;
    std::error_code ec;
    return std::filesystem::exists(folder.path() + "/" + kCommaName + "/LC_NUMERIC", ec) ? folder.path()
                                                                                          : std::string();
  }();
  return made;
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& name) { set(name, {}); }

ScopedLocale::~ScopedLocale() {
  if (active_) std::setlocale(LC_ALL, saved_.c_str());
}

bool ScopedLocale::set(const std::string& name, const std::string& localePath) {
  const char* current = std::setlocale(LC_ALL, nullptr);
  saved_ = current != nullptr ? current : "C";
  // LOCPATH is read while the locale loads; it does not stay set.
  std::optional<ScopedEnvironmentVariable> path;
  if (!localePath.empty()) path.emplace("LOCPATH", localePath);
  active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  return active_;
}

std::unique_ptr<ScopedLocale> ScopedLocale::commaDecimal() {
  const std::string& folder = commaLocaleFolder();
  if (folder.empty()) return nullptr;
  std::unique_ptr<ScopedLocale> locale(new ScopedLocale());
  if (!locale->set(kCommaName, folder)) return nullptr;
  return locale;
}

}  // namespace testsupport
