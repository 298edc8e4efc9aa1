#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file input and output, the bundle's data folder, the documents
// folder, opening URLs with the system, the frame clock and sleeping.

namespace Globals {
// Origin of getSeconds; set on the first frame.
extern std::chrono::system_clock::time_point startTime;
extern std::string launchUrl;
}  // namespace Globals

extern std::vector<std::string> commandLineArgs;

// Replaces `out` with the file's bytes. Prints "cannot open file" or
// "read error" on standard output and returns false on failure.
bool readFile(const std::string& path, std::vector<std::uint8_t>& out);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool writeStringToFile(const std::string& path, const std::string& text);
// Full path of a file in a bundle's data folder; absolute paths pass through.
std::string dataPath(const std::string& path, const std::string& bundleId = "");
// The documents folder + "/" + name.
std::string docsPath(const std::string& name);
void launchUrl(const std::string& url);
// Seconds since Globals::startTime.
float getSeconds();
void sleepMillis(long ms);
