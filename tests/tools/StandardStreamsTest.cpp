// Outputs that name the program's own standard output or error, run as a
// person runs the program: into a file and into a pipe (StandardStreams,
// OwnDescriptor, ReplacementFile's streams).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostProgram.h"

namespace {

class StandardStreamsTest : public HostProgramTest {};

}  // namespace

// As sox writes to /dev/stdout: an output named by one of the process's
// own descriptors goes into that stream, a file or a pipe, with the same
// bytes as a file of its own; the program's own line goes to the other
// stream.
TEST_F(StandardStreamsTest, AnOutputNamingStandardOutputOrErrorIsWrittenIntoThatStream) {
  writeSine("in.wav", 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav"), "--save-state", file("ref.state")}).exitCode, 0);
  const std::string wav = textOf(file("ref.wav")), state = textOf(file("ref.state"));
  ASSERT_GT(wav.size(), 96000u);
  struct Stream {
    std::string path;
    bool isError;
  };
  for (const std::string option : {"--out", "--save-state"})
    for (const Stream& stream : std::vector<Stream>{{"/dev/stdout", false},
                                                    {"/proc/self/fd/1", false},
                                                    {"/dev/fd/1", false},
                                                    {"/dev/stderr", true},
                                                    {"/proc/self/fd/2", true}})
      for (const bool pipe : {false, true}) {
        SCOPED_TRACE(option + " " + stream.path + (pipe ? " into a pipe" : " into a file"));
        Launch launch;
        if (stream.isError) launch.errors = pipe ? Launch::Errors::pipe : Launch::Errors::file;
        else launch.output = pipe ? Launch::Output::pipe : Launch::Output::file;
        const bool out = option == "--out";
        const std::string outPath = out ? stream.path : file("o.wav");
        const Outcome outcome = run({"--in", file("in.wav"), "--out", outPath, "--save-state",
                                     out ? file("s.state") : stream.path},
                                    launch);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE((stream.isError ? outcome.err : outcome.out) == (out ? wav : state))
            << "the stream holds " << (stream.isError ? outcome.err : outcome.out).size() << " bytes";
        EXPECT_EQ(stream.isError ? outcome.out : outcome.err, "rendered 24000 frames to " + outPath + "\n");
        EXPECT_EQ(textOf(out ? file("s.state") : file("o.wav")), out ? state : wav);
        fs::remove(file("s.state"));
        fs::remove(file("o.wav"));
        EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "ref.state", "ref.wav"}));
      }
}

// Nothing else goes into a stream an output takes: not the plug-in's log,
// even with --verbose, nor, when standard error is the same pipe (2>&1),
// the program's own lines.
TEST_F(StandardStreamsTest, AStreamAnOutputTakesHoldsNothingElse) {
  writeSine("in.wav", 0.2);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav")}).exitCode, 0);
  const std::string wav = textOf(file("ref.wav"));
  for (const auto errors : {Launch::Errors::pipe, Launch::Errors::output})
    for (const bool verbose : {false, true}) {
      SCOPED_TRACE(std::string(errors == Launch::Errors::output ? "2>&1" : "2>pipe") + (verbose ? " --verbose" : ""));
      Launch launch;
      launch.output = Launch::Output::pipe;
      launch.errors = errors;
      std::vector<std::string> args = {"--in", file("in.wav"), "--out", "/dev/stdout"};
      if (verbose) args.push_back("--verbose");
      const Outcome outcome = run(args, launch);
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      EXPECT_TRUE(outcome.out == wav) << outcome.out.substr(0, 200);
      if (errors == Launch::Errors::pipe) {
        EXPECT_NE(outcome.err.find("rendered 9600 frames to /dev/stdout\n"), std::string::npos) << outcome.err;
        // With --verbose the plug-in's log is there too.
        EXPECT_EQ(outcome.err.size() > 40, verbose) << outcome.err;
      }
    }
}

// A stream that cannot take what is asked is refused before the plug-in
// renders, with one line and status 1 (status 2 for two outputs in one
// stream, as for two outputs naming one file).
TEST_F(StandardStreamsTest, AStreamThatCannotBeWrittenIsRefusedBeforeTheRender) {
  writeSine("in.wav", 0.1);
  struct Case {
    std::vector<std::string> args;
    std::vector<int> closed;
    bool readOnlyInput;
    Launch::Errors errors;
    int code;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--out", "/dev/fd/9"}, {}, false, Launch::Errors::pipe, 1, "cannot write /dev/fd/9: Bad file descriptor"},
           {{"--out", "/dev/stdout"}, {1}, false, Launch::Errors::pipe, 1,
            "cannot write /dev/stdout: Bad file descriptor"},
           {{"--out", file("o.wav"), "--save-state", "/dev/stdout"}, {1}, false, Launch::Errors::pipe, 1,
            "cannot write /dev/stdout: Bad file descriptor"},
           {{"--out", "/dev/stdin"}, {}, true, Launch::Errors::pipe, 1,
            "cannot write /dev/stdin: it is open for reading only"},
           {{"--out", "/dev/stdout", "--save-state", "/dev/stdout"}, {}, false, Launch::Errors::pipe, 2,
            "--out and --save-state name the same file: /dev/stdout"},
           {{"--out", "/dev/stdout", "--save-state", "/dev/stderr"}, {}, false, Launch::Errors::output, 2,
            "--out and --save-state name the same file: /dev/stderr"}}) {
    SCOPED_TRACE(c.says);
    Launch launch;
    launch.output = c.closed.empty() ? Launch::Output::pipe : Launch::Output::file;
    launch.errors = c.errors;
    launch.closed = c.closed;
    if (c.readOnlyInput) launch.input = "/dev/null";
    std::vector<std::string> args = {"--in", file("in.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(args, launch);
    EXPECT_EQ(outcome.exitCode, c.code);
    // With 2>&1 the line is all the stream holds.
    EXPECT_EQ(c.errors == Launch::Errors::output ? outcome.out : outcome.err, "tarvofx-host: " + c.says + "\n");
    if (c.errors != Launch::Errors::output) {
      EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
  }
}
