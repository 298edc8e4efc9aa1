/*
 * Writes log lines prefixed with the program name and pid to standard error; format renders
 * printf-style text and hands it to write.
 */
#include "platform/foundation/SystemLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

extern char* program_invocation_short_name;

void SystemLog::write(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 48);
  // The GNU program name without its directories.
  line += program_invocation_short_name;
  line += '[';
  line += std::to_string(static_cast<long>(getpid()));
  line += "] ";
  line += text;
  if (line.empty() || line.back() != '\n') line += '\n';
  const char* p = line.data();
  size_t left = line.size();
  // Partial writes continue from where they stopped and EINTR retries; any other error drops the
  // rest of the line silently.
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void SystemLog::format(const char* fmt, ...) {
  char small[512];
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // The first pass consumes args, so copy is kept for a second one. vsnprintf answers the full
  // length: a 600-character result gives n = 600, too long for 512 bytes, so a 601-byte buffer is
  // used.
  const int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(copy);
    write(std::string(small, static_cast<size_t>(n)));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  write(std::string(big.data(), static_cast<size_t>(n)));
}
