#include "framework/core/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "framework/core/Log.h"

namespace Globals {
// The program's start until the first frame sets it: measured from the
// clock's own epoch (the machine's boot), a float would step by 15.6 ms
// after 40 hours of uptime.
std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
std::string launchUrl;
}  // namespace Globals

std::vector<std::string> commandLineArgs;

bool readFile(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    const int error = errno;
    std::cout << "cannot open file " << path << ": " << std::strerror(error) << std::endl;
    return false;
  }
  // Byte for byte, exactly as stored. A failed read (a folder, an I/O error)
  // is told apart from the end of the file.
  std::uint8_t chunk[16384];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    std::cout << "read error in " << path << ": " << std::strerror(error) << std::endl;
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

bool writeStringToFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    const int error = errno;
    Log::e() << "writeStringToFile() open failed: " << path << ": " << std::strerror(error);
    return false;
  }
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    const int error = errno;
    Log::e() << "writeStringToFile() data write failed: " << path << ": " << std::strerror(error);
    std::fclose(f);
    return false;
  }
  if (std::fclose(f) != 0) {
    const int error = errno;
    Log::e() << "writeStringToFile() close failed: " << path << ": " << std::strerror(error);
    return false;
  }
  return true;
}

float getSeconds() {
  const auto now = std::chrono::steady_clock::now();
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(now - Globals::startTime).count();
  return static_cast<float>(static_cast<double>(us) / 1e6);
}

void sleepMillis(long ms) {
  if (ms <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
