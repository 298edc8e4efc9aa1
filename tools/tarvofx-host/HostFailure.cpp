/*
 * Formats quoted text as one line and numbers in %g form, and keeps the current activity in a
 * file-level pointer that setActivity replaces and activity reads.
 */
#include "tools/tarvofx-host/HostFailure.h"

#include <cstdio>

std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass through unchanged; byte 0x1b becomes "\x1b".
    if (byte >= 0x20 && byte != 0x7F) shown += c;
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else if (c == '\r') shown += "\\r";
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    }
  }
  return shown;
}

std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

namespace {

const char* currentActivity = "starting";

}  // namespace

void setActivity(const char* what) { currentActivity = what; }

const char* activity() { return currentActivity; }
