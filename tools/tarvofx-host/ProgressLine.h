#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

struct HostTerminal {
  // A progress line on `err` while rendering (stderr is a terminal).
  bool progress = false;
  // Renders shorter than this (wall clock) show none.
  double progressAfterSeconds = 2.0;
  // The terminal's descriptor, where a signal that ends the program clears
  // the line (-1: none).
  int fd = -1;
};

// "12%  0:07 of 1:00" on one terminal line, redrawn at most four times a
// second; `total` frames at `rate` frames a second.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, const HostTerminal& terminal, std::uint64_t total, double rate)
      : err_(err), terminal_(terminal), total_(total), rate_(rate) {}
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Clears the line, so what follows starts on an empty one.
  void finish();
  void update(std::uint64_t done);

 private:
  double seconds() const;
  std::string clock(std::uint64_t frames) const;

  std::ostream& err_;
  const HostTerminal& terminal_;
  std::uint64_t total_;
  double rate_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool shown_ = false;
  double lastShown_ = 0;
};
