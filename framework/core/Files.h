#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file input and output, the bundle's data folder, the documents
// folder, opening URLs with the system, the frame clock and sleeping.

namespace Globals {
// Origin of getSeconds, on the monotonic clock: the program's start, then
// the first frame, which sets it with
// `Globals::startTime = std::chrono::steady_clock::now();`.
extern std::chrono::steady_clock::time_point startTime;
extern std::string launchUrl;
}  // namespace Globals

extern std::vector<std::string> commandLineArgs;

// Replaces `out` with the file's bytes. Prints "cannot open file" or
// "read error" on standard output and returns false on failure.
bool readFile(const std::string& path, std::vector<std::uint8_t>& out);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool writeStringToFile(const std::string& path, const std::string& text);
// Full path of a file in a bundle's data folder; absolute paths pass through.
// An empty bundleId is this module's bundle (the program's, or the plug-in's
// inside a host); another names a loaded module by its file name, and when
// no such module is loaded the path comes back unchanged.
std::string dataPath(const std::string& path, const std::string& bundleId = "");
// The documents folder of this deliverable + "/" + name.
std::string docsPath(const std::string& name);
// Opens the URL with the desktop's handler, without a shell.
void launchUrl(const std::string& url);
// Seconds since Globals::startTime on a monotonic clock. A float's step
// grows with the time since the origin: 1 ms after 2.3 hours.
float getSeconds();
void sleepMillis(long ms);
