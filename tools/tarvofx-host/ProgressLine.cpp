/*
 * Draws the rendering progress on err_ and clears it; while a line is shown, SignalCleanup holds
 * the terminal's descriptor so a signal can clear it, and finish() releases it with -1.
 */
#include "tools/tarvofx-host/ProgressLine.h"

#include <cstdio>

#include "tools/tarvofx-host/SignalCleanup.h"

void ProgressLine::finish() {
  if (shown_) err_ << "\r\033[K" << std::flush;
  shown_ = false;
  SignalCleanup::setLine(-1);
}

void ProgressLine::update(std::uint64_t done) {
  if (!terminal_.progress || total_ == 0) return;
  const double now = seconds();
  // Nothing shows before progressAfterSeconds; after that, redraws come at least 0.25 s apart,
  // except the last one (done reaches total).
  if (now < terminal_.progressAfterSeconds || (shown_ && now - lastShown_ < 0.25 && done < total_))
    return;
  lastShown_ = now;
  shown_ = true;
  SignalCleanup::setLine(terminal_.fd);
  err_ << "\rrendering " << (done * 100 / total_) << "%  " << clock(done) << " of "
       << clock(total_) << "\033[K" << std::flush;
}

double ProgressLine::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string ProgressLine::clock(std::uint64_t frames) const {
  // Whole seconds, e.g. 441000 frames at 44100 give 10, shown as "0:10".
  const auto s = static_cast<std::uint64_t>(static_cast<double>(frames) / rate_);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}
