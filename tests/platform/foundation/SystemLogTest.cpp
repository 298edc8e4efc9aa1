/*
 * Tests SystemLog, which writes each message to standard error as one line prefixed with the
 * program's file name and its process id in brackets. A newline is added only when the text lacks
 * one. format takes printf-style arguments, and long results come out whole. Lines written from
 * several threads must not mix.
 */
#include "platform/foundation/SystemLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/StreamCapture.h"

namespace {
std::string prefix() {
  return std::filesystem::read_symlink("/proc/self/exe").filename().string() + "[" +
         std::to_string(getpid()) + "] ";
}
}  // namespace

TEST(SystemLog, WritesOneLineToStandardError) {
  testsupport::LogCapture capture;
  SystemLog::write("device started");
  SystemLog::write("ends in a newline\n");
  SystemLog::format("%s %d of %.1f", "block", 3, 2.5);
  // The 2000-character result must come out whole on a single line.
  SystemLog::format("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(capture.text(), prefix() + "device started\n" + prefix() + "ends in a newline\n" +
                                prefix() + "block 3 of 2.5\n" + prefix() + std::string(2000, 'x') +
                                "\n");
}

TEST(SystemLog, LinesFromThreadsDoNotInterleave) {
  testsupport::LogCapture capture;
  const std::string body(300, 'a');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) SystemLog::write(body);
    });
  for (auto& t : threads) t.join();
  const std::string text = capture.text();
  const std::string line = prefix() + body + "\n";
  size_t count = 0;
  // Walks the capture one full line at a time, so any interleaved bytes make a compare fail; 4
  // threads times 50 writes must give 200 lines.
  for (size_t at = 0; at < text.size(); at += line.size(), ++count)
    ASSERT_EQ(text.compare(at, line.size(), line), 0) << "at byte " << at;
  EXPECT_EQ(count, 200u);
}
