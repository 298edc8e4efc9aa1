#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Short-lived stream loggers: `Log::e() << "bad value " << v;` writes one line
// "[error] bad value 3" to standard error when the temporary is destroyed.
// Usable from any thread; the audio path logs only on failures.
namespace Log {

class Listener {
 public:
  virtual ~Listener() = default;
  // Receives one finished line, "[tag] text\n".
  virtual void logLine(const std::string& line) = 0;
};

extern bool isLoggingToFile;
extern std::ofstream logStream;

class Logger {
 public:
  virtual ~Logger();

  template <typename T>
  Logger& operator<<(const T& value) {
    text << value;
    return *this;
  }

  static std::string logFile;
  // Not owned; set up before logging starts.
  static std::vector<Listener*> listeners;

 protected:
  void emit();

  std::string tag;
  int level = 0;
  std::ostringstream text;
};

class d : public Logger {
 public:
  ~d() override;
};

class w : public Logger {
 public:
  ~w() override;
};

class e : public Logger {
 public:
  ~e() override;
};

}  // namespace Log
