/*
 * Tests UrlLauncher, which runs xdg-open from PATH in a child process with the URL as its single
 * argument. open refuses texts that isAcceptable rejects and returns false when no opener can be
 * started. Failures go to the handler set with setFailureHandler, and reapFinished collects ended
 * children and reports a failing exit. FakeOpener replaces PATH with a folder holding a script
 * that records each call, and waitForRecord polls for those records.
 */
#include "platform/foundation/UrlLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnvironmentVariable;

namespace {

// Puts a stand-in xdg-open first on PATH that appends its argument count and
// arguments, one per line, to a record file.
class FakeOpener {
 public:
  // PATH becomes the temporary folder alone, so the script is the only xdg-open found; folder_ is
  // declared before path_, so it exists when path_ is built and is removed only after PATH is
  // restored.
  FakeOpener() : path_("PATH", folder_.path()) {
    record_ = folder_.path() + "/record";
    const std::string script = folder_.path() + "/xdg-open";
    // Each call appends the argument count, each argument on its own line, then "end", so a URL
    // split into several arguments shows a count above 1.
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; "
                             "echo end; } >> '" << record_ << "'\n";
    // 0755 makes the script executable, which it needs to be run from PATH.
    chmod(script.c_str(), 0755);
  }

  const std::string& folder() const { return folder_.path(); }

  // The record once it holds `invocations` complete entries (up to 10 s).
  std::string waitForRecord(int invocations) const {
    // Polls every 10 ms, up to 1000 times; on timeout it returns "", which then fails the caller's
    // comparison.
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(record_);
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      int ends = 0;
      for (size_t at = 0; (at = s.find("end\n", at)) != std::string::npos; at += 4) ++ends;
      if (ends >= invocations) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

 private:
  testsupport::TempFolder folder_;
  ScopedEnvironmentVariable path_;
  std::string record_;
};

}  // namespace

TEST(UrlLauncher, PassesTheUrlAsOneArgumentWithoutAShell) {
  FakeOpener opener;
  const std::string marker = opener.folder() + "/injected";
  // The URL holds shell separators, both substitution forms, both kinds of quote and spaces; if a
  // shell parsed it, a touch would create the marker and the record would show more than one
  // argument.
  const std::string url = "https://example.org/help/?a=1&b=2;touch " + marker + " $(touch " +
                          marker + ") `touch " + marker + "` 'q\" x";
  ASSERT_TRUE(UrlLauncher::open(url));
  EXPECT_EQ(opener.waitForRecord(1), "1\n" + url + "\nend\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(UrlLauncher, RefusesTextsThatAreNotOneUrl) {
  FakeOpener opener;
  for (const std::string& bad : {std::string(), std::string("--help"), std::string("-x"),
                                std::string("https://a\nb"), std::string("https://a\rb"),
                                std::string("https://a\x7f"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(UrlLauncher::isAcceptable(bad));
    EXPECT_FALSE(UrlLauncher::open(bad));
  }
  // Only the good one reached the opener.
  ASSERT_TRUE(UrlLauncher::open("mailto:someone@example.org"));
  EXPECT_EQ(opener.waitForRecord(1), "1\nmailto:someone@example.org\nend\n");
}

TEST(UrlLauncher, ReportsAMissingOpener) {
  testsupport::TempFolder empty;
  ScopedEnvironmentVariable path("PATH", empty.path());
  EXPECT_FALSE(UrlLauncher::open("https://example.org/"));
}

namespace {

// Children of this process that have ended and not been collected.
int zombieChildren() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // The command name in stat is in parentheses and may itself hold spaces or ')', so parsing
    // starts after the last ')': the state letter, then the parent pid.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

// Collects failure reports while alive.
struct FailureRecord {
  FailureRecord() {
    // The handler captures this, so the destructor clears it before the record goes away.
    UrlLauncher::setFailureHandler([this](const std::string& url) { urls.push_back(url); });
  }
  ~FailureRecord() { UrlLauncher::setFailureHandler(nullptr); }
  std::vector<std::string> urls;
};

}  // namespace

TEST(UrlLauncher, FinishedOpenersAreReapedWithoutAnotherOpen) {
  FakeOpener opener;
  FailureRecord failures;
  ASSERT_TRUE(UrlLauncher::open("https://example.org/one"));
  opener.waitForRecord(1);
  int zombies = 1;
  // Only reapFinished runs, with no second open, until no zombie child remains or about 5 s pass;
  // a successful opener must not be reported as a failure.
  for (int i = 0; i < 500 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    UrlLauncher::reapFinished();
    zombies = zombieChildren();
  }
  EXPECT_EQ(zombies, 0);
  EXPECT_TRUE(failures.urls.empty());
}

TEST(UrlLauncher, AMissingOrFailingOpenerIsReportedOnce) {
  FailureRecord failures;
  {
    testsupport::TempFolder empty;
    ScopedEnvironmentVariable path("PATH", empty.path());
    // A missing opener makes open return false, and the URL is reported once without any call to
    // reapFinished.
    EXPECT_FALSE(UrlLauncher::open("https://example.org/missing"));
  }
  EXPECT_EQ(failures.urls, std::vector<std::string>{"https://example.org/missing"});

  // xdg-open reports that no program could open the URL (exit status 3).
  testsupport::TempFolder folder;
  ScopedEnvironmentVariable path("PATH", folder.path());
  const std::string script = folder.path() + "/xdg-open";
  // The script exits with status 3: open still returns true because the child started, and the
  // failure arrives through reapFinished.
  std::ofstream(script) << "#!/bin/sh\nexit 3\n";
  chmod(script.c_str(), 0755);
  ASSERT_TRUE(UrlLauncher::open("https://example.org/failing"));
  for (int i = 0; i < 500 && failures.urls.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    UrlLauncher::reapFinished();
  }
  // One more reapFinished after the report checks that the failing URL is not reported a second
  // time.
  UrlLauncher::reapFinished();
  EXPECT_EQ(failures.urls, (std::vector<std::string>{"https://example.org/missing", "https://example.org/failing"}));
}
