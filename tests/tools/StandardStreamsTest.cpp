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

// A descriptor is judged as the program was started: a number that was
// closed then names nothing, whatever the program has opened at it since
// (its own copies of standard output and error, the input), and is refused
// before anything is written; one that was open gets the file, and nothing
// else goes into it.
TEST_F(StandardStreamsTest, ADescriptorIsJudgedAsItWasWhenTheProgramStarted) {
  writeSine("in.wav", 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav"), "--save-state", file("ref.state")}).exitCode, 0);
  const std::string wav = textOf(file("ref.wav")), state = textOf(file("ref.state"));
  fs::remove(file("ref.wav"));
  fs::remove(file("ref.state"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--in", file("in.wav"), "--out", "/dev/fd/3"}, "cannot write /dev/fd/3: Bad file descriptor"},
           {{"--in", file("in.wav"), "--out", "/dev/fd/4"}, "cannot write /dev/fd/4: Bad file descriptor"},
           {{"--in", file("in.wav"), "--out", "/dev/fd/5"}, "cannot write /dev/fd/5: Bad file descriptor"},
           {{"--in", file("in.wav"), "--out", "/proc/self/fd/4"}, "cannot write /proc/self/fd/4: Bad file descriptor"},
           {{"--in", file("in.wav"), "--out", file("o.wav"), "--save-state", "/dev/fd/3"},
            "cannot write /dev/fd/3: Bad file descriptor"},
           {{"--save-state", "/dev/fd/4"}, "cannot write /dev/fd/4: Bad file descriptor"},
           {{"--in", "/dev/fd/3", "--out", file("o.wav")}, "cannot open /dev/fd/3: Bad file descriptor"},
           {{"--load-state", "/dev/fd/4", "--save-state", file("a.state")}, "cannot open /dev/fd/4: Bad file descriptor"}})
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(c.says + (pipe ? " into pipes" : " into files"));
      Launch launch;
      launch.closed = {3, 4, 5, 6, 7, 8, 9};
      if (pipe) {
        launch.output = Launch::Output::pipe;
        launch.errors = Launch::Errors::pipe;
      }
      const Outcome outcome = run(c.args, launch);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err, "tarvofx-host: " + c.says + "\n");
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
    }

  for (const std::string option : {"--out", "--save-state"})
    for (const std::string path : {"/dev/fd/3", "/proc/self/fd/3"}) {
      SCOPED_TRACE(option + " " + path + " open at the start");
      Launch launch;
      launch.closed = {3, 4, 5, 6, 7, 8, 9};
      launch.opened = {{3, file("three")}};
      const bool out = option == "--out";
      const Outcome outcome = run({"--in", file("in.wav"), "--out", out ? path : file("o.wav"), "--save-state",
                                   out ? file("s.state") : path},
                                  launch);
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      EXPECT_TRUE(textOf(file("three")) == (out ? wav : state)) << textOf(file("three")).size() << " bytes";
      EXPECT_EQ(outcome.out, "rendered 24000 frames to " + (out ? path : file("o.wav")) + "\n");
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(textOf(out ? file("s.state") : file("o.wav")), out ? state : wav);
      fs::remove(file("three"));
      fs::remove(file("s.state"));
      fs::remove(file("o.wav"));
    }
}

// A path is known by where it leads, not by how it is spelt: relative to
// /dev or /proc/self, through a link to the descriptor folder, through a
// link to such a path; its output goes into the stream as /dev/stdout's
// does, never into a file opened afresh after the plug-in's log took
// descriptor 1.
TEST_F(StandardStreamsTest, EveryPathToAStandardStreamIsThatStream) {
  writeSine("in.wav", 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav"), "--save-state", file("ref.state")}).exitCode, 0);
  const std::string wav = textOf(file("ref.wav")), state = textOf(file("ref.state"));
  fs::create_symlink("/proc/self/fd", file("fds"));
  fs::create_symlink("/dev/fd", file("devfd"));
  fs::create_symlink("fds/1", file("one"));
  fs::create_symlink(file("devfd") + "/2", file("two"));
  const std::vector<std::string> here = filesHere();
  struct Case {
    std::string path, directory;
    bool isError;
  };
  for (const std::string option : {"--out", "--save-state"})
    for (const Case& c : std::vector<Case>{{"fd/1", "/dev", false},
                                           {"self/fd/1", "/proc", false},
                                           {"fd/1", "/proc/self", false},
                                           {"fds/1", folder.path(), false},
                                           {file("devfd") + "/1", "", false},
                                           {"one", folder.path(), false},
                                           {"/proc/thread-self/fd/1", "", false},
                                           {"./fd/2", "/dev", true},
                                           {"two", folder.path(), true}})
      for (const bool pipe : {false, true}) {
        SCOPED_TRACE(option + " " + c.path + " from " + c.directory + (pipe ? " into a pipe" : " into a file"));
        Launch launch;
        launch.directory = c.directory;
        if (c.isError) launch.errors = pipe ? Launch::Errors::pipe : Launch::Errors::file;
        else launch.output = pipe ? Launch::Output::pipe : Launch::Output::file;
        const bool out = option == "--out";
        const std::string outPath = out ? c.path : file("o.wav");
        const Outcome outcome = run({"--in", file("in.wav"), "--out", outPath, "--save-state",
                                     out ? file("s.state") : c.path},
                                    launch);
        EXPECT_EQ(outcome.exitCode, 0) << (c.isError ? outcome.out : outcome.err);
        const std::string& stream = c.isError ? outcome.err : outcome.out;
        EXPECT_TRUE(stream == (out ? wav : state)) << "the stream holds " << stream.size() << " bytes";
        EXPECT_EQ(c.isError ? outcome.out : outcome.err, "rendered 24000 frames to " + outPath + "\n");
        EXPECT_EQ(textOf(out ? file("s.state") : file("o.wav")), out ? state : wav);
        fs::remove(file("s.state"));
        fs::remove(file("o.wav"));
        EXPECT_EQ(filesHere(), here);
      }
}

// Another process's descriptor (the shell's, from inside its /proc/self)
// that is the file the program has as standard output is that stream too.
TEST_F(StandardStreamsTest, AnotherProcesssDescriptorOnTheSameFileIsThatStream) {
  writeSine("in.wav", 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav")}).exitCode, 0);
  writeBytes(file("shared"), {});
  const int held = ::open(file("shared").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  Launch launch;
  launch.output = Launch::Output::readWrite;
  launch.outputFile = file("shared");
  launch.directory = "/proc/" + std::to_string(::getpid());
  const std::string path = "fd/" + std::to_string(held);
  const Outcome outcome = run({"--in", file("in.wav"), "--out", path}, launch);
  ::close(held);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "rendered 24000 frames to " + path + "\n");
  EXPECT_EQ(bytesOf(file("shared")), bytesOf(file("ref.wav")));
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "ref.wav", "shared"}));
}

// A file the shell opened as standard output stays a file when the output
// names it by its own name: it is replaced by the complete WAV, as any
// other file is (the program's line went into the file as it was before).
TEST_F(StandardStreamsTest, AFileThatIsAlsoStandardOutputIsReplacedAsAFile) {
  writeSine("in.wav", 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav")}).exitCode, 0);
  Launch launch;
  launch.output = Launch::Output::readWrite;
  launch.outputFile = file("out.wav");
  writeBytes(file("out.wav"), {'o', 'l', 'd'});
  const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav")}, launch);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(bytesOf(file("out.wav")), bytesOf(file("ref.wav")));
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "out.wav", "ref.wav"}));
}

// A state read through a path naming standard output (1<>file) is read
// from the file the program was given there, not from where the plug-in's
// log has gone since.
TEST_F(StandardStreamsTest, AStateIsReadFromTheStreamItsPathNames) {
  data.add("factory-presets/A.tarvofxpreset", presetBytes("A"));
  data.add("factory-presets/B.tarvofxpreset", presetBytes("B"));
  ASSERT_EQ(run({"--preset", "B", "--save-state", file("b.state")}).exitCode, 0);
  const std::string saved = textOf(file("b.state"));
  for (const std::string path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    Launch launch;
    launch.output = Launch::Output::readWrite;
    launch.outputFile = file("b.state");
    const Outcome outcome = run({"--load-state", path, "--save-state", file("again.state")}, launch);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(textOf(file("again.state")), saved);
    EXPECT_EQ(textOf(file("b.state")), saved);
  }
}

// Standard output closed (>&-) or unusable fails a command that has
// something to write there, listings and a render's report alike, with a
// line on standard error, and with the status alone when that is closed
// too. A render whose output took standard output has its report with the
// messages: standard error unusable (2</dev/null), the whole WAV still
// arrives and the command succeeds, while a listing that cannot be written
// there fails it.
TEST_F(StandardStreamsTest, WhatCannotBeWrittenToStandardOutputFailsTheCommand) {
  writeSine("in.wav", 0.1);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("ref.wav")}).exitCode, 0);
  const std::string wav = textOf(file("ref.wav"));
  fs::remove(file("ref.wav"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--list-presets"}, {"--list-parameters"}, {"--help"}, {"--in", file("in.wav"), "--out", file("o.wav")}})
    for (const std::vector<int>& closed : std::vector<std::vector<int>>{{1}, {1, 2}}) {
      SCOPED_TRACE(args.front() + (closed.size() == 2 ? " >&- 2>&-" : " >&-"));
      Launch launch;
      launch.closed = closed;
      const Outcome outcome = run(args, launch);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err,
                closed.size() == 2 ? "" : "tarvofx-host: cannot write to standard output: Bad file descriptor\n");
      // A render replaced its output all the same.
      if (args.size() > 1) {
        EXPECT_EQ(textOf(file("o.wav")), wav);
      }
      fs::remove(file("o.wav"));
    }

  Launch unusable;
  unusable.errors = Launch::Errors::unwritable;
  const Outcome render = run({"--in", file("in.wav"), "--out", "/dev/stdout"}, unusable);
  EXPECT_EQ(render.exitCode, 0);
  EXPECT_TRUE(render.out == wav) << render.out.size() << " bytes";
  const Outcome listing = run({"--list-presets", "--save-state", "/dev/stdout"}, unusable);
  EXPECT_EQ(listing.exitCode, 1);
  // With both streams taken (2>&1), a listing has nowhere to go: the
  // command is refused before it writes anything.
  Launch both;
  both.errors = Launch::Errors::output;
  const Outcome nowhere = run({"--list-presets", "--save-state", "/dev/stdout"}, both);
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_EQ(nowhere.out,
            "tarvofx-host: the outputs take standard output and error: no stream is left for the listing\n");
  EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
}

// A command refused once the plug-in is loaded (a preset or a user preset
// it does not have, a parameter value out of range) leaves nothing in a
// stream an output takes, a file or a pipe: not even the WAV's header, which
// a reader would take for a file cut short.
TEST_F(StandardStreamsTest, ARefusedCommandWritesNothingIntoTheStream) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  writeSine("in.wav", 0.1);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--preset", "NoSuch"}, "no factory preset named \"NoSuch\" (there are: 0 Init)"},
           {{"--user-preset", "NoSuch"},
            "no user preset named \"NoSuch\" in " + documents.path() + "/User Presets (there are: none)"},
           {{"--param", "volume=2"}, "--param volume=2: the value of volume goes from 0 to 1"}})
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(c.args.front() + (pipe ? " into a pipe" : " into a file"));
      Launch launch;
      launch.output = pipe ? Launch::Output::pipe : Launch::Output::file;
      std::vector<std::string> args = {"--in", file("in.wav"), "--out", "/dev/stdout"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Outcome outcome = run(args, launch);
      EXPECT_EQ(outcome.exitCode, 2);
      EXPECT_EQ(outcome.out.size(), 0u);
      EXPECT_EQ(outcome.err, "tarvofx-host: " + c.says + "\n");
      EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
    }
}
