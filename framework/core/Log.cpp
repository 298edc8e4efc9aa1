#include "framework/core/Log.h"

#include <cstdio>

namespace Log {

bool isLoggingToFile = false;
std::ofstream logStream;
std::string Logger::logFile;
std::vector<Listener*> Logger::listeners;

Logger::~Logger() { emit(); }

// Runs once per logger: the derived destructors set tag and level, emit, and
// then drop the level so the base destructor stays quiet.
void Logger::emit() {
  if (level < 1) return;
  text << '\n';
  text.flush();
  const std::string body = text.str();
  std::fprintf(stderr, "[%s] %s", tag.c_str(), body.c_str());
  std::fflush(stderr);
  if (isLoggingToFile) logStream << "[" << tag << "] " << body;
  if (!listeners.empty()) {
    const std::string line = "[" + tag + "] " + body;
    for (Listener* listener : listeners) listener->logLine(line);
  }
  level = 0;
}

d::~d() {
  level = 2;
  tag = "debug";
  emit();
}

w::~w() {
  level = 4;
  tag = "warning";
  emit();
}

e::~e() {
  level = 5;
  tag = "error";
  emit();
}

}  // namespace Log
