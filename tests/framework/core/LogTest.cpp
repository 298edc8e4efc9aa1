/*
 * Tests the Log streams. Each of Log::e, Log::w and Log::d sends one tagged, newline-ended line to
 * standard error, and a bare Logger writes nothing. Every listener in Log::Logger::listeners gets
 * the same lines as standard error. Log::logStream gets lines only while Log::isLoggingToFile is
 * true. Lines logged from several threads at once must reach standard error whole, never mixed
 * together.
 */
#include "framework/core/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace {

// Keeps each line a listener receives, in order, so a test can compare it with the text captured
// from standard error.
class RecordingListener : public Log::Listener {
 public:
  void logLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Registers a listener for the scope of a test.
class ScopedListener {
 public:
  explicit ScopedListener(Log::Listener* listener) { Log::Logger::listeners.push_back(listener); }
  // Clears every registered listener, not only its own. With two ScopedListeners in scope, the
  // first destructor to run already empties the list.
  ~ScopedListener() { Log::Logger::listeners.clear(); }
};

}  // namespace

TEST(Log, WritesTaggedLinesToStandardError) {
  testsupport::LogCapture capture;
  Log::e() << "x" << 3;
  // A logger that is given nothing still emits its tag and newline, as the expected "[debug] \n"
  // shows.
  Log::d();
  Log::w() << "level " << 0.5 << ' ' << std::string("done");
  EXPECT_EQ(capture.text(), "[error] x3\n[debug] \n[warning] level 0.5 done\n");
}

TEST(Log, BareLoggerWritesNothing) {
  testsupport::LogCapture capture;
  { Log::Logger() << "unseen"; }
  EXPECT_EQ(capture.text(), "");
}

TEST(Log, ListenersReceiveTheSameLines) {
  RecordingListener first, second;
  ScopedListener a(&first), b(&second);
  testsupport::LogCapture capture;
  Log::d() << "one";
  Log::w() << "two";
  Log::e() << "three";
  const std::vector<std::string> expected = {"[debug] one\n", "[warning] two\n",
                                             "[error] three\n"};
  EXPECT_EQ(first.lines, expected);
  EXPECT_EQ(second.lines, expected);
  EXPECT_EQ(capture.text(), expected[0] + expected[1] + expected[2]);
}

TEST(Log, FileGetsLinesOnlyWhileLoggingToFile) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/log.txt";
  Log::logStream.open(path);
  ASSERT_TRUE(Log::logStream.is_open());
  testsupport::LogCapture capture;
  Log::e() << "before";
  // Only the line logged while the flag is true reaches the file. Standard error gets all three
  // lines either way.
  Log::isLoggingToFile = true;
  Log::w() << "during";
  Log::isLoggingToFile = false;
  Log::d() << "after";
  Log::logStream.close();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[warning] during\n");
  EXPECT_EQ(capture.text(), "[error] before\n[warning] during\n[debug] after\n");
}

TEST(Log, LinesFromThreadsStayWhole) {
  testsupport::LogCapture capture;
  const std::string body(200, 'z');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) Log::w() << body;
    });
  for (auto& t : threads) t.join();
  const std::string text = capture.text();
  const std::string line = "[warning] " + body + "\n";
  // 4 threads × 50 lines makes 200 lines. Each line is 10 + 200 + 1 = 211 bytes, so the text must
  // be exactly 42200 bytes. The loop below then checks that each 211-byte slice is one whole line.
  ASSERT_EQ(text.size(), 200 * line.size());
  for (size_t at = 0; at < text.size(); at += line.size())
    ASSERT_EQ(text.compare(at, line.size(), line), 0) << "at byte " << at;
}
