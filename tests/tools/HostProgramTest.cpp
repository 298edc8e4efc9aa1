// The tarvofx-host program run as a separate process, as a person runs it:
// its peak memory; what a write that fails half-way, a signal, a file it may
// not write or a damaged input leave behind; its standard descriptors.
#include "HostProgram.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "support/ScopedEnvironmentVariable.h"
#include "platform/audiounit/AudioUnitBase.h"
#include "tools/tarvofx-host/PluginLibrary.h"
#include "engine/TFXPreset.h"
#include "platform/audiounit/StateArchive.h"
#include "tools/tarvofx-host/WavFile.h"
#include "tools/tarvofx-host/WavWriter.h"

TEST_F(HostProgramTest, MemoryDoesNotGrowWithTheFilesLength) {
  writeSine("short.wav", 2);
  writeSine("long.wav", 40);  // 7.7 MB of samples, 15 MB as floats
  const Outcome shortRun = run({"--in", file("short.wav"), "--out", file("short-out.wav")});
  const Outcome longRun = run({"--in", file("long.wav"), "--out", file("long-out.wav")});
  ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
  ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
  EXPECT_EQ(fs::file_size(file("long-out.wav")), fs::file_size(file("long.wav")));
  // Twenty times the sound in the same memory, give or take a few megabytes.
  EXPECT_LT(longRun.peakKilobytes - shortRun.peakKilobytes, 4 * 1024)
      << shortRun.peakKilobytes << " kB for 2 s, " << longRun.peakKilobytes << " kB for 40 s";
}

TEST_F(HostProgramTest, AWriteThatFailsLeavesTheEarlierFileAsItWas) {
  writeSine("in.wav", 3);  // 576 kB of samples
  writeSine("out.wav", 0.5);
  const std::string earlier = textOf(file("out.wav"));
  // As a shell with `ulimit -f` starts it: the limit is a failed write, not
  // the end of the process.
  Launch limited;
  limited.fileSizeLimit = 200 * 1024;
  const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav")}, limited);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.rfind("tarvofx-host: cannot write " + file("out.wav") + ": File too large", 0), 0u)
      << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(textOf(file("out.wav")), earlier);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));  // no temporary left

  // With room, the same command replaces it.
  const Outcome fine = run({"--in", file("in.wav"), "--out", file("out.wav")});
  ASSERT_EQ(fine.exitCode, 0) << fine.err;
  std::string error;
  const auto audio = WavFile::read(file("out.wav"), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->frames(), 3u * 48000);
}

TEST_F(HostProgramTest, AFileTheUserMayNotWriteIsKept) {
  writeSine("in.wav", 0.1);
  // An ordinary user may make files here, and read the input.
  fs::permissions(folder.path(), fs::perms::all);
  const std::vector<std::uint8_t> kept = {'k', 'e', 'p', 't'};
  writeBytes(file("locked"), kept);
  fs::permissions(file("locked"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The ordinary user runs copies of the program and the plug-in in a
  // folder anyone may enter: the built ones may lie in a folder only their
  // owner can (a checkout in root's home).
  testsupport::TempFolder reachable;
  fs::permissions(reachable.path(), fs::perms::all);
  Launch user;
  user.asOrdinaryUser = true;
  user.program = reachable.path() + "/tarvofx-host";
  user.plugin = reachable.path() + "/" + fs::path(kPluginPath).filename().string();
  fs::copy_file(TARVOFX_HOST_PROGRAM, user.program);
  fs::copy(kPluginPath, user.plugin, fs::copy_options::recursive);
  // Its own data/ and a documents folder that user may write: the test's
  // own are private to the test's user.
  user.environment = {{"TARVOFX_DATA_DIR", std::nullopt},
                      {"TARVOFX_DOCUMENTS_DIR", reachable.path() + "/documents"}};
  for (const auto& option : {"--out", "--save-state"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav")};
    args.insert(args.end(), {option, file("locked")});
    const Outcome outcome = run(args, user);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "tarvofx-host: cannot write " + file("locked") + ": Permission denied\n");
    EXPECT_EQ(bytesOf(file("locked")), kept);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "locked"}));
  }
}

TEST_F(HostProgramTest, ARenderEndedByASignalLeavesTheEarlierFilesAndNoTemporary) {
  writeSine("in.wav", 1);
  writeSine("out.wav", 0.5);
  const std::vector<std::uint8_t> earlier = bytesOf(file("out.wav")), state = {'s', 't'};
  writeBytes(file("a.state"), state);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(signal);
    Launch launch;
    launch.signalWhileWriting = signal;
    // Ten minutes of tail: the signal comes long before the end.
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav"), "--tail", "600",
                                 "--save-state", file("a.state")},
                                launch);
    EXPECT_EQ(outcome.signal, signal);
    EXPECT_EQ(outcome.exitCode, 128 + signal);
    EXPECT_EQ(bytesOf(file("out.wav")), earlier);
    EXPECT_EQ(bytesOf(file("a.state")), state);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav", "out.wav"}));
  }
}

TEST_F(HostProgramTest, ClosedStandardDescriptorsNeverBecomeAFileItWrites) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  writeSine("in.wav", 0.1);
  const std::vector<std::string> args = {"--preset", "Init", "--in", file("in.wav"), "--out",
                                         file("out.wav"), "--save-state", file("a.state")};
  ASSERT_EQ(run(args).exitCode, 0);
  const std::vector<std::uint8_t> expected = bytesOf(file("a.state"));
  ASSERT_TRUE(StateArchive::decode(expected));
  const std::vector<std::uint8_t> sound = bytesOf(file("out.wav"));
  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{2}, {1}, {0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    fs::remove(file("a.state"));
    fs::remove(file("out.wav"));
    Launch launch;
    launch.closed = closed;
    // With standard output closed, the report cannot be written: the files
    // are done all the same.
    const bool noOutput = std::find(closed.begin(), closed.end(), 1) != closed.end();
    EXPECT_EQ(run(args, launch).exitCode, noOutput ? 1 : 0);
    EXPECT_EQ(bytesOf(file("a.state")), expected);
    EXPECT_EQ(bytesOf(file("out.wav")), sound);
  }
}

TEST_F(HostProgramTest, AUserPresetThatCannotBeSavedStopsTheCommandBeforeItWrites) {
  writeSine("in.wav", 0.1);
  writeSine("out.wav", 0.05);
  const std::vector<std::uint8_t> earlier = bytesOf(file("out.wav"));
  const std::string presets = documents.path() + "/User Presets";
  const std::string longName(250, 'p');  // 259 bytes with the extension
  struct Case {
    bool folderIsAFile;
    std::string name, says;
  };
  for (const Case& c : std::vector<Case>{
           {true, "Mine", "cannot save the user preset in " + presets + ": Not a directory"},
           {false, longName,
            "cannot save the user preset " + presets + "/" + longName + ".aupreset: File name too long"}}) {
    SCOPED_TRACE(c.says);
    fs::remove_all(presets);
    if (c.folderIsAFile) writeBytes(presets, {'x'});
    else fs::create_directory(presets);
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav"), "--save-state",
                                 file("a.state"), "--save-user-preset", c.name});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "tarvofx-host: " + c.says + "\n");
    EXPECT_EQ(bytesOf(file("out.wav")), earlier);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "out.wav"}));
  }
}

// A user preset that cannot be written (a full disk, a file-size limit)
// says why, and leaves no part of itself: not its file, nor the folders
// the save made for it (up to the documents folder when there was none),
// while a folder that was there stays.
TEST_F(HostProgramTest, AUserPresetThatCannotBeWrittenSaysWhy) {
  const std::string bundle = fs::path(kPluginPath).stem().string();
  struct Case {
    std::string documents;  // TARVOFX_DOCUMENTS_DIR (empty: under HOME)
    bool presetsThere;      // "User Presets" exists already
    std::string presets;
  };
  for (const Case& c : std::vector<Case>{
           {documents.path(), false, documents.path() + "/User Presets"},
           {documents.path(), true, documents.path() + "/User Presets"},
           {"", false, file("home") + "/.local/share/" + bundle + "/User Presets"}}) {
    SCOPED_TRACE(c.presets + (c.presetsThere ? " (there)" : ""));
    fs::remove_all(documents.path() + "/User Presets");
    fs::remove_all(file("home"));
    fs::create_directory(file("home"));
    if (c.presetsThere) fs::create_directory(c.presets);
    Launch limited;
    limited.fileSizeLimit = 512;  // room for the message, not for the preset
    limited.environment = {{"HOME", file("home")}, {"XDG_DATA_HOME", std::nullopt}};
    if (c.documents.empty()) limited.environment.emplace_back("TARVOFX_DOCUMENTS_DIR", std::nullopt);
    const Outcome outcome = run({"--save-user-preset", "Mine"}, limited);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "tarvofx-host: cannot save the user preset " + c.presets + "/Mine.aupreset: File too large\n");
    if (c.presetsThere) {
      EXPECT_TRUE(fs::is_empty(c.presets));
    } else {
      EXPECT_FALSE(fs::exists(c.presets));
    }
    EXPECT_TRUE(fs::is_empty(file("home")));
    EXPECT_TRUE(fs::is_directory(documents.path()));
  }
}

TEST_F(HostProgramTest, NoFileItWritesMayBeAnotherFileItNames) {
  writeSine("in.wav", 0.1);
  writeSine("out.wav", 0.05);
  const std::vector<std::uint8_t> in = bytesOf(file("in.wav")), out = bytesOf(file("out.wav"));
  fs::create_symlink("out.wav", file("alias.wav"));
  fs::create_directory(documents.path() + "/User Presets");
  const std::string preset = documents.path() + "/User Presets/Mine.aupreset";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--out", file("out.wav"), "--save-state", file("out.wav")},
            "--out and --save-state name the same file: " + file("out.wav")},
           {{"--out", file("out.wav"), "--save-state", file("alias.wav")},
            "--out and --save-state name the same file: " + file("alias.wav")},
           {{"--out", file("o.wav"), "--save-state", file("in.wav")},
            "--in and --save-state name the same file: " + file("in.wav")},
           {{"--out", file("out.wav"), "--load-state", file("alias.wav")},
            "--load-state and --out name the same file: " + file("out.wav")},
           {{"--out", preset, "--save-user-preset", "Mine"},
            "--out and --save-user-preset name the same file: " + preset}}) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--in", file("in.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "tarvofx-host: " + c.says + "\n");
    EXPECT_EQ(bytesOf(file("in.wav")), in);
    EXPECT_EQ(bytesOf(file("out.wav")), out);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"alias.wav", "in.wav", "out.wav"}));
  }
}

// A data chunk shorter than its header says, or one whose size was never
// set, gives the frames there are with one line saying so; none at all is
// refused and the earlier output stays.
TEST_F(HostProgramTest, CutShortOrUnsizedSoundDataIsRenderedAsFarAsItGoes) {
  const WavFormat format{WavFormat::Encoding::pcm16, 2, 48000};
  std::vector<std::uint8_t> earlier = {'e'};
  struct Case {
    std::uint32_t declared;  // bytes in the header
    std::size_t present;     // frames after it
    int code;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {4800 * 4, 1200, 0, "the data chunk ends early: 1200 frames of the 4800 its header declares"},
           {0, 4800, 0, "the data chunk's size is not set; reading to the end of the file (4800 frames)"},
           {0xFFFFFFFFu, 4800, 0, "the data chunk's size is not set; reading to the end of the file (4800 frames)"},
           {4800 * 4, 0, 1, "no audio frames (the data chunk is empty)"},
           {0, 0, 1, "no audio frames (the data chunk is empty)"}}) {
    SCOPED_TRACE(c.says);
    std::vector<std::uint8_t> bytes = WavWriter::header(format, 4800 * 4, false, false);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(c.declared >> (8 * i));
    for (std::size_t i = 0; i < c.present * 4; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    writeBytes(file("in.wav"), bytes);
    writeBytes(file("out.wav"), earlier);
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav"), "--float"});
    EXPECT_EQ(outcome.exitCode, c.code);
    EXPECT_EQ(outcome.err, "tarvofx-host: " + (c.code == 0 ? "warning: " : std::string()) +
                               file("in.wav") + ": " + c.says + "\n");
    if (c.code == 0) {
      std::string error;
      const auto audio = WavFile::read(file("out.wav"), error);
      ASSERT_TRUE(audio) << error;
      EXPECT_EQ(audio->frames(), c.present);
    } else {
      EXPECT_EQ(bytesOf(file("out.wav")), earlier);
    }
  }
}

TEST_F(HostProgramTest, FindsTheFormatBehindThousandsOfOtherChunks) {
  writeSine("plain.wav", 0.1);
  const std::vector<std::uint8_t> plain = bytesOf(file("plain.wav"));
  std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + 12);
  for (int i = 0; i < 5000; ++i) bytes.insert(bytes.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
  bytes.insert(bytes.end(), plain.begin() + 12, plain.end());
  writeBytes(file("in.wav"), bytes);
  const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav")});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string error;
  const auto audio = WavFile::read(file("out.wav"), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->frames(), 4800u);
}

TEST_F(HostProgramTest, ADanglingLinkGetsItsTargetAndNamesMayBeAsLongAsTheFolderTakes) {
  writeSine("in.wav", 0.1);
  fs::create_symlink("target.wav", file("link.wav"));
  const std::string longName = std::string(251, 'n') + ".wav";  // 255 bytes
  for (const std::string& out : {file("link.wav"), file(longName)}) {
    const Outcome outcome = run({"--in", file("in.wav"), "--out", out});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }
  EXPECT_TRUE(fs::is_symlink(file("link.wav")));
  std::string error;
  for (const std::string& name : {std::string("target.wav"), longName}) {
    const auto audio = WavFile::read(file(name), error);
    ASSERT_TRUE(audio) << name << ": " << error;
    EXPECT_EQ(audio->frames(), 4800u);
  }
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "link.wav", longName, "target.wav"}));
}

TEST_F(HostProgramTest, ClippedSamplesAreCountedInOneLineAtTheEnd) {
  writeSine("in.wav", 0.5, 0.9);
  // Volume 1 is +6 dB: the louder half of every wave is beyond full scale.
  const std::vector<std::string> args = {"--in", file("in.wav"), "--param", "volume=1", "--out"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Outcome floats = run(with({file("float.wav"), "--float"}));
  ASSERT_EQ(floats.exitCode, 0) << floats.err;
  EXPECT_EQ(floats.err, "");
  std::string error;
  const auto loud = WavFile::read(file("float.wav"), error);
  ASSERT_TRUE(loud) << error;
  std::uint64_t beyond = 0;
  for (const float s : loud->samples) {
    const double code = std::nearbyint(static_cast<double>(s) * 32768.0);
    beyond += code > 32767 || code < -32768;
  }
  ASSERT_GT(beyond, 1000u);
  const Outcome pcm = run(with({file("pcm.wav")}));
  ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
  EXPECT_EQ(pcm.err, "tarvofx-host: warning: " + std::to_string(beyond) + " samples clipped in " +
                         file("pcm.wav") + " (beyond full scale; --format float keeps them)\n");
}

TEST_F(HostProgramTest, StandardOutputThatCannotBeWrittenFailsUnlessNobodyReadsIt) {
  writeSine("in.wav", 0.1);
  Launch full;
  full.output = Launch::Output::full;
  const Outcome listing = run({"--list-presets"}, full);
  EXPECT_EQ(listing.exitCode, 1);
  EXPECT_EQ(listing.err, "tarvofx-host: cannot write to standard output: No space left on device\n");

  Launch closed;
  closed.output = Launch::Output::closedPipe;
  const Outcome render = run({"--in", file("in.wav"), "--out", file("out.wav")}, closed);
  EXPECT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(render.err, "");
  std::string error;
  const auto audio = WavFile::read(file("out.wav"), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->frames(), 4800u);
}

TEST_F(HostProgramTest, ThePluginAloneIsAMistakeThatShowsTheOptions) {
  const Outcome outcome = run({});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err.rfind("tarvofx-host: nothing to do: give --in and --out", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("\nusage: tarvofx-host --plugin"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

TEST_F(HostProgramTest, ParametersGoByNameOrPortSymbol) {
  writeSine("in.wav", 0.2);
  for (const std::string name : {"TEMPO DELAY", "tempo_delay"}) {
    const Outcome outcome =
        run({"--in", file("in.wav"), "--out", file(name + ".wav"), "--param", name + "=1@0"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }
  EXPECT_EQ(bytesOf(file("TEMPO DELAY.wav")), bytesOf(file("tempo_delay.wav")));
  const Outcome wrong = run({"--in", file("in.wav"), "--out", file("o.wav"), "--param", "tempo-delay=1"});
  EXPECT_EQ(wrong.exitCode, 2);
}

// With the start-up fades over before the sound begins, every effect at
// rest and the volume at 0 dB (the README's figure), the sound comes out as
// it went in, in every sample format and at every rate.
TEST_F(HostProgramTest, InitAtUnityVolumeGivesTheInputBackAfterItsFirstFrame) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  for (const auto encoding : {WavFormat::Encoding::pcm16, WavFormat::Encoding::pcm24, WavFormat::Encoding::float32})
    for (const std::uint32_t rate : {44100u, 48000u, 96000u}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(encoding) << " at " << rate << " Hz");
      writeSine("in.wav", 1, 0.9f, WavFormat{encoding, 2, rate});
      const Outcome outcome = run({"--preset", "Init", "--param", "volume=0.857143819", "--in",
                                   file("in.wav"), "--out", file("out.wav")});
      ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
      std::string error;
      const auto in = WavFile::read(file("in.wav"), error), out = WavFile::read(file("out.wav"), error);
      ASSERT_TRUE(in && out) << error;
      ASSERT_EQ(out->samples.size(), in->samples.size());
      for (size_t i = 2; i < in->samples.size(); ++i) ASSERT_EQ(out->samples[i], in->samples[i]) << "sample " << i;
    }
}

// Temporaries exist only while registered for removal; a signal during the
// replacement of the files waits for it to finish, so every file is the
// new one (or, before it, every file the old one).
TEST_F(HostProgramTest, ASignalDuringTheCommitLetsEveryFileBeReplaced) {
  writeSine("in.wav", 0.2);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(signal);
    writeSine("out.wav", 0.05);
    writeBytes(file("a.state"), {'o', 'l', 'd'});
    fs::remove_all(documents.path() + "/User Presets");
    Launch launch;
    launch.signalAtCommit = signal;
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav"), "--save-state",
                                 file("a.state"), "--save-user-preset", "Mine"},
                                launch);
    EXPECT_EQ(outcome.exitCode, 128 + signal) << outcome.err;
    std::string error;
    const auto audio = WavFile::read(file("out.wav"), error);
    ASSERT_TRUE(audio) << error;
    EXPECT_EQ(audio->frames(), 9600u);
    EXPECT_TRUE(StateArchive::decode(bytesOf(file("a.state"))));
    EXPECT_TRUE(fs::is_regular_file(documents.path() + "/User Presets/Mine.aupreset"));
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav", "out.wav"}));
    std::vector<std::string> presets;
    for (const auto& e : fs::directory_iterator(documents.path() + "/User Presets"))
      presets.push_back(e.path().filename().string());
    EXPECT_EQ(presets, std::vector<std::string>{"Mine.aupreset"});
  }
}

// The temporary file is found where it is when the signal comes, even in a
// folder renamed meanwhile.
TEST_F(HostProgramTest, ASignalAfterTheOutputsFolderWasRenamedLeavesNoTemporaryThere) {
  writeSine("in.wav", 1);
  fs::create_directory(file("sub"));
  Launch launch;
  launch.signalWhileWriting = SIGINT;
  launch.watched = file("sub");
  launch.beforeSignal = [&] { fs::rename(file("sub"), file("moved")); };
  const Outcome outcome =
      run({"--in", file("in.wav"), "--out", file("sub/out.wav"), "--tail", "600"}, launch);
  EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
  EXPECT_TRUE(fs::is_empty(file("moved")));
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "moved"}));
}

// As under nohup, or a background job of a script: a signal ignored when
// the program starts stays ignored, and the command finishes.
TEST_F(HostProgramTest, ASignalIgnoredAtTheStartStaysIgnored) {
  writeSine("in.wav", 0.2);
  for (const int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    Launch launch;
    launch.ignored = {signal};
    launch.signalAtCommit = signal;
    const Outcome outcome =
        run({"--in", file("in.wav"), "--out", file("out.wav"), "--save-state", file("a.state")}, launch);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "rendered 9600 frames to " + file("out.wav") + "\n");
    EXPECT_TRUE(StateArchive::decode(bytesOf(file("a.state"))));
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav", "out.wav"}));
  }
}

// The user's presets in the folder the plug-in keeps wherever a host loads
// it: what the program saves it lists and loads, and so does the plug-in in
// any other host; a command that writes nothing makes no folder.
TEST_F(HostProgramTest, UserPresetsLiveInThePluginsOwnDocumentsFolder) {
  data.add("factory-presets/A.tarvofxpreset", presetBytes("A"));
  data.add("factory-presets/B.tarvofxpreset", presetBytes("B"));
  const std::string bundleName = fs::path(kPluginPath).stem().string();
  struct Case {
    std::optional<std::string> xdg;
    std::string base;  // where the documents folder is, under the test's folder
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, "home/.local/share"}, {file("xdg"), "xdg"}}) {
    SCOPED_TRACE(c.base);
    fs::remove_all(file("home"));
    fs::remove_all(file("xdg"));
    fs::create_directory(file("home"));
    if (c.xdg) fs::create_directory(*c.xdg);
    Launch launch;
    launch.environment = {{"TARVOFX_DOCUMENTS_DIR", std::nullopt}, {"HOME", file("home")}, {"XDG_DATA_HOME", c.xdg}};
    const Outcome listed = run({"--list-presets"}, launch);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "factory 0 A\nfactory 1 B\ncurrent 0 A\n");
    EXPECT_TRUE(fs::is_empty(file("home")));
    if (c.xdg) {
      EXPECT_TRUE(fs::is_empty(*c.xdg));
    }

    ASSERT_EQ(run({"--preset", "B", "--save-user-preset", "Mine"}, launch).exitCode, 0);
    const std::string presets = file(c.base) + "/" + bundleName + "/User Presets";
    EXPECT_TRUE(fs::is_regular_file(presets + "/Mine.aupreset"));
    const Outcome again = run({"--list-presets"}, launch);
    EXPECT_EQ(again.out, "factory 0 A\nfactory 1 B\nuser -1 Mine\ncurrent 0 A\n");
    ASSERT_EQ(run({"--user-preset", "Mine", "--save-state", file("mine.state")}, launch).exitCode, 0);
    ASSERT_EQ(run({"--preset", "B", "--save-state", file("b.state")}, launch).exitCode, 0);
    const auto mine = StateArchive::decode(bytesOf(file("mine.state")));
    const auto b = StateArchive::decode(bytesOf(file("b.state")));
    ASSERT_TRUE(mine && b && mine->count("data"));
    EXPECT_EQ(mine->at("data"), b->at("data"));

    // The plug-in as another host loads it, in this process.
    testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DOCUMENTS_DIR", std::nullopt);
    testsupport::ScopedEnvironmentVariable home("HOME", file("home"));
    testsupport::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", c.xdg);
    std::string error;
    const auto library = PluginLibrary::open(kPluginPath, error);
    ASSERT_TRUE(library) << error;
    const auto unit = library->createAudioUnit(nullptr, error);
    ASSERT_TRUE(unit) << error;
    unit->setCurrentPreset(AudioUnitPreset{-1, "Mine"});
    const Dictionary loaded = unit->fullState();
    ASSERT_TRUE(loaded.count("data"));
    EXPECT_EQ(loaded.at("data"), b->at("data"));
    AudioUnitError failure;
    ASSERT_TRUE(unit->saveUserPreset(AudioUnitPreset{-7, "From a host"}, &failure)) << failure.message;
    const Outcome both = run({"--list-presets"}, launch);
    EXPECT_EQ(both.out, "factory 0 A\nfactory 1 B\nuser -7 From a host\nuser -1 Mine\ncurrent 0 A\n");
  }
}

// Names longer than their folder takes are found before the plug-in is
// even looked for, and before anything is written.
TEST_F(HostProgramTest, NamesTooLongAreRefusedBeforeAnythingIsWritten) {
  writeSine("in.wav", 0.1);
  writeSine("out.wav", 0.05);
  const std::vector<std::uint8_t> earlier = bytesOf(file("out.wav"));
  const std::string tooLong = file(std::string(256, 'n'));
  for (const std::string& plugin : {file("no plug-in here"), std::string(kPluginPath)})
    for (const auto& [option, other] : std::vector<std::pair<std::string, std::string>>{
             {"--out", "--save-state"}, {"--save-state", "--out"}}) {
      SCOPED_TRACE(plugin + " " + option);
      Launch launch;
      launch.plugin = plugin;
      const Outcome outcome =
          run({"--in", file("in.wav"), other, file("out.wav"), option, tooLong}, launch);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err, "tarvofx-host: cannot write " + tooLong + ": File name too long\n");
      EXPECT_EQ(bytesOf(file("out.wav")), earlier);
      EXPECT_EQ(filesHere(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

// As cp and sox do: a device is written to, never replaced.
TEST_F(HostProgramTest, RendersToADevice) {
  writeSine("in.wav", 0.1);
  const Outcome outcome =
      run({"--in", file("in.wav"), "--out", "/dev/null", "--save-state", file("a.state")});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "rendered 4800 frames to /dev/null\n");
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_TRUE(StateArchive::decode(bytesOf(file("a.state"))));
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav"}));
}

// An empty data chunk with a chunk after it holds no sound, as sox reads it:
// only a data chunk that ends the file may be "the rest of the file".
TEST_F(HostProgramTest, AnEmptyDataChunkBeforeAnotherChunkIsNoSound) {
  const WavFormat format{WavFormat::Encoding::pcm16, 2, 48000};
  std::vector<std::uint8_t> bytes = WavWriter::header(format, 0, false, false);
  const std::string info = "INFOISFT\x0e\0\0\0Some recorder\0";
  bytes.insert(bytes.end(), {'L', 'I', 'S', 'T', static_cast<std::uint8_t>(info.size()), 0, 0, 0});
  bytes.insert(bytes.end(), info.begin(), info.end());
  writeBytes(file("in.wav"), bytes);
  const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav")});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "tarvofx-host: " + file("in.wav") + ": no audio frames (the data chunk is empty)\n");
  EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
}

// A value that is not a number is called so, not answered with its range:
// a decimal comma, letters, trailing or leading characters.
TEST_F(HostProgramTest, AMalformedNumberIsCalledWhatItIs) {
  writeSine("in.wav", 0.1);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--param", "volume=0,5"}, "--param volume=0,5: \"0,5\" is not a number"},
           {{"--param", "volume=abc"}, "--param volume=abc: \"abc\" is not a number"},
           {{"--param", "volume=0.5x"}, "--param volume=0.5x: \"0.5x\" is not a number"},
           {{"--param", "volume= 0.5"}, "--param volume= 0.5: \" 0.5\" is not a number"},
           {{"--param", "volume=+-0.5"}, "--param volume=+-0.5: \"+-0.5\" is not a number"},
           {{"--param", "volume=0.5@1k"}, "--param volume=0.5@1k: the frame \"1k\" is not a whole number"},
           {{"--midi", "90,3c,64@0.5"}, "--midi 90,3c,64@0.5: the frame \"0.5\" is not a whole number"},
           {{"--tail", "1,5"}, "--tail: \"1,5\" is not a number"},
           {{"--tempo", "120bpm"}, "--tempo: \"120bpm\" is not a number"},
           {{"--block", "256.0"}, "--block: \"256.0\" is not a whole number"},
           // Values no number holds, named for what they are.
           {{"--param", "volume=1e999"}, "--param volume=1e999: \"1e999\" is too large for a number"},
           {{"--param", "volume=1e-400"},
            "--param volume=1e-400: \"1e-400\" is too close to zero for a number (zero is 0)"},
           {{"--param", "volume=1e-40"},
            "--param volume=1e-40: \"1e-40\" is too close to zero for a number (zero is 0)"},
           {{"--param", "volume=nan"}, "--param volume=nan: \"nan\" is NaN, not a number"},
           {{"--param", "volume=-inf"}, "--param volume=-inf: \"-inf\" is infinite"},
           {{"--tail", "1e999"}, "--tail: \"1e999\" is too large for a number"},
           {{"--tail", "1e-400"}, "--tail: \"1e-400\" is too close to zero for a number (zero is 0)"},
           {{"--tempo", "nan"}, "--tempo: \"nan\" is NaN, not a number"},
           // Numbers, out of range: the range is what is wrong.
           {{"--param", "volume=-0.5"}, "--param volume=-0.5: the value of volume goes from 0 to 1"},
           {{"--tail", "-1"}, "--tail: -1 is out of range (0 to 600)"},
           {{"--tail", "601"}, "--tail: 601 is out of range (0 to 600)"},
           {{"--tempo", "0"}, "--tempo: 0 is out of range (more than 0, less than 1000)"},
           {{"--preroll", "11"}, "--preroll: 11 is out of range (0 to 10)"},
           {{"--block", "-1"}, "--block: -1 is out of range (1 to 4096)"},
           {{"--block", "99999999999"}, "--block: 99999999999 is out of range (1 to 4096)"}}) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "tarvofx-host: " + c.says + "\n");
    EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
  }
}

// A process left few descriptors (prlimit --nofile) either does the whole
// command or says, before it writes anything, that it has too few, with the
// system's reason; never a wrong reason or a command half done.
TEST_F(HostProgramTest, TooFewDescriptorsAreNamedWithTheSystemsReason) {
  writeSine("in.wav", 0.1);
  const std::string presets = documents.path() + "/User Presets";
  int done = 0, refused = 0;
  for (const rlim_t limit : {5, 6, 7, 8, 10, 12, 16, 20, 24, 32, 64}) {
#if defined(TARVO_SANITIZE)
    // The sanitizers' runtime needs descriptors of its own (UndefinedBehavior-
    // Sanitizer's type check opens a pipe, its reports need more), and fails
    // with exit 1 and nothing said below about ten.
    if (limit < 10) continue;
#endif
    SCOPED_TRACE(limit);
    Launch launch;
    launch.openFiles = limit;
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav"), "--save-state",
                                 file("a.state"), "--save-user-preset", "Mine"},
                                launch);
    if (outcome.exitCode == 0) {
      ++done;
      EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav", "out.wav"}));
      EXPECT_TRUE(fs::is_regular_file(presets + "/Mine.aupreset"));
    } else {
      ++refused;
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err.rfind("tarvofx-host: ", 0), 0u) << outcome.err;
      EXPECT_TRUE(outcome.err.ends_with(": Too many open files\n")) << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
      EXPECT_FALSE(fs::exists(presets));
    }
    fs::remove(file("out.wav"));
    fs::remove(file("a.state"));
    fs::remove_all(presets);
  }
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0);
}

// A sign may lead a number, "+" as well as "-": "+0.5" is 0.5.
TEST_F(HostProgramTest, ANumberMayHaveAPlusSign) {
  writeSine("in.wav", 0.1);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"plain", "0.5"}, {"signed", "+0.5"}}) {
    const Outcome outcome = run({"--in", file("in.wav"), "--out", file(name + ".wav"), "--param",
                                 "volume=" + value + "@+0", "--tail", "+0.1", "--block", "+256"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }
  EXPECT_EQ(bytesOf(file("plain.wav")), bytesOf(file("signed.wav")));
}

// A signal that ends the program while a user preset waits beside its
// place removes the preset and every folder the save made, however many,
// as a save that fails does; a folder that was there stays.
TEST_F(HostProgramTest, AUserPresetSaveEndedByASignalLeavesNoFolder) {
  writeSine("in.wav", 0.1);
  writeSine("out.wav", 0.05);
  const std::vector<std::uint8_t> earlier = bytesOf(file("out.wav"));
  // New folders under docs: these and "User Presets".
  for (const std::string documentsFolder :
       {"docs/Tarvo/deeper", "docs/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19"})
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGXCPU})
      for (const bool withRender : {false, true}) {
        SCOPED_TRACE(testing::Message() << documentsFolder << ", signal " << signal
                                        << (withRender ? " with a render" : ""));
        fs::create_directory(file("docs"));
        Launch launch;
        launch.signalAtCommit = signal;
        launch.pauseVariable = "TARVOFX_HOST_SAVE_PAUSE_FD";
        launch.environment = {{"TARVOFX_DOCUMENTS_DIR", file(documentsFolder)}};
        std::vector<std::string> args = {"--save-user-preset", "Mine"};
        if (withRender) args.insert(args.end(), {"--in", file("in.wav"), "--out", file("out.wav")});
        const Outcome outcome = run(args, launch);
        EXPECT_EQ(outcome.exitCode, 128 + signal) << outcome.err;
        EXPECT_TRUE(fs::is_empty(file("docs")));
        EXPECT_EQ(bytesOf(file("out.wav")), earlier);
        EXPECT_EQ(filesHere(), (std::vector<std::string>{"docs", "in.wav", "out.wav"}));
        fs::remove_all(file("docs"));
      }
}

// Memory running out anywhere (ulimit -v) ends the program with one line
// that says so, and what it was doing, and replaces nothing: the earlier
// files stay, no temporary or folder is left. Every limit either lets the
// whole command through or ends it so. Where the plug-in is made with too
// little memory to list its factory presets, or to allocate its render
// resources, the line says that memory ran out, never that the
// installation is damaged or the format refused.
TEST_F(HostProgramTest, RunningOutOfMemoryIsToldAndReplacesNothing) {
#if defined(TARVO_SANITIZE)
  GTEST_SKIP() << "the sanitizers' runtime reserves more address space than any limit here leaves";
#else
  writeSine("in.wav", 2);
  writeSine("out.wav", 0.05);
  const std::vector<std::uint8_t> earlier = bytesOf(file("out.wav")), state = {'o', 'l', 'd'};
  writeBytes(file("a.state"), state);
  const std::string documentsHere = file("docs");
  const std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav"), "--save-state",
                                         file("a.state"), "--save-user-preset", "Mine"};
  auto limited = [&](rlim_t kilobytes) {
    Launch launch;
    launch.addressSpace = kilobytes * 1024;
    launch.environment = {{"TARVOFX_DOCUMENTS_DIR", documentsHere}};
    return launch;
  };
  // The least memory the program starts in at all (below it the system
  // refuses to load it), and the least the whole command goes through in.
  rlim_t starts = 2048;
  while (starts < 1024 * 1024 && run({"--help"}, limited(starts)).exitCode != 0) starts += 512;
  ASSERT_LT(starts, 1024u * 1024) << "the program never started";
  rlim_t whole = starts;
  while (whole < 1024 * 1024 && run(args, limited(whole)).exitCode != 0) {
    writeBytes(file("out.wav"), earlier);
    writeBytes(file("a.state"), state);
    whole += 1024;
  }
  ASSERT_LT(whole, 1024u * 1024) << "the command never went through";
  int done = 0, outOfMemory = 0;
  // Answers whether the plug-in's unit was made.
  auto check = [&](rlim_t kilobytes) {
    SCOPED_TRACE(testing::Message() << kilobytes << " kB");
    fs::remove(file("out.wav"));
    fs::remove(file("a.state"));
    writeBytes(file("out.wav"), earlier);
    writeBytes(file("a.state"), state);
    fs::remove_all(documentsHere);
    const Outcome outcome = run(args, limited(kilobytes));
    if (outcome.exitCode == 0) {
      ++done;
      std::string error;
      const auto audio = WavFile::read(file("out.wav"), error);
      EXPECT_TRUE(audio) << error;
      if (audio) {
        EXPECT_EQ(audio->frames(), 2u * 48000);
      }
      EXPECT_TRUE(StateArchive::decode(bytesOf(file("a.state"))));
      EXPECT_TRUE(fs::is_regular_file(documentsHere + "/User Presets/Mine.aupreset"));
      return true;
    }
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("tarvofx-host: ", 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    const bool unitMade = outcome.err.find("while loading the plug-in") == std::string::npos &&
                          outcome.err.find("shared object") == std::string::npos;
    if (unitMade) {
      EXPECT_EQ(outcome.err.rfind("tarvofx-host: out of memory while ", 0), 0u) << outcome.err;
    }
    outOfMemory += outcome.err.find("out of memory while ") != std::string::npos;
    EXPECT_EQ(bytesOf(file("out.wav")), earlier);
    EXPECT_EQ(bytesOf(file("a.state")), state);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"a.state", "in.wav", "out.wav"}));
    return unitMade;
  };
  // Every 64 kB over the last four megabytes before it goes through, and
  // every 512 kB below; every 16 kB from the last limit where no unit was
  // made up to 256 kB past the first where one was: its start-up (its
  // factory presets listed, the render resources) fails there step by step.
  rlim_t lastWithout = starts, firstWith = 0;
  for (rlim_t kilobytes = starts; kilobytes < whole + 1024; kilobytes += kilobytes + 4096 < whole ? 512 : 64) {
    const bool made = check(kilobytes);
    if (!made) lastWithout = kilobytes;
    if (made && firstWith == 0) firstWith = kilobytes;
  }
  ASSERT_GT(firstWith, 0u);
  for (rlim_t kilobytes = lastWithout + 16; kilobytes < firstWith + 256; kilobytes += 16) check(kilobytes);
  EXPECT_GT(done, 0);
  EXPECT_GT(outOfMemory, 0);
#endif
}

namespace {

// Float samples of `path` from `from` (a frame) on, for exact comparisons.
std::vector<float> samplesFrom(const std::string& path, std::size_t from) {
  std::string error;
  const auto audio = WavFile::read(path, error);
  EXPECT_TRUE(audio) << error;
  if (!audio || audio->frames() < from) return {};
  return {audio->samples.begin() + static_cast<std::ptrdiff_t>(from * 2), audio->samples.end()};
}

// One second of a stereo tone gliding up from 200 Hz and swelling, in float
// at 48 kHz, after 50 ms of silence: no two steps of it sound alike, and
// the plug-in's start-up fades (its gain's, an effect at rest fading out),
// which the preroll is there to hide, play out on silence without one.
void writeGlide(const std::string& path) {
  WavAudio audio;
  double phase = 0;
  for (int i = 0; i < 48000; ++i) {
    const double t = i / 48000.0;
    const double level = t < 0.05 ? 0 : 0.2 + 0.5 * t;
    phase += 2 * M_PI * (200 + 600 * t) / 48000;
    audio.samples.push_back(static_cast<float>(level * std::sin(phase)));
    audio.samples.push_back(static_cast<float>(-level * std::sin(phase)));
  }
  std::string error;
  ASSERT_TRUE(WavFile::write(path, audio, WavFormat::Encoding::float32, error)) << error;
}

}  // namespace

// The preroll is silence off the music's timeline: no step ticks in it, and
// the input's first frame meets the first step, as with no preroll, at
// every tempo and block size, playing or stopped. A tempo effect on from
// the start then acts on the music as it does with --preroll 0.
TEST_F(HostProgramTest, ThePrerollTicksNoStep) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  writeGlide(file("in.wav"));
  struct Case {
    std::string tempo, block;
  };
  for (const std::string effect : {"STUTTER=0.6", "CUTTER=1"})
    for (const Case& c : std::vector<Case>{{"120", "512"}, {"93", "1000"}, {"137", "4096"}})
      for (const bool stopped : {false, true}) {
        SCOPED_TRACE(effect + " at " + c.tempo + " BPM in blocks of " + c.block + (stopped ? ", stopped" : ""));
        std::vector<std::string> args = {"--preset", "Init", "--param", effect, "--tempo", c.tempo,
                                         "--block", c.block, "--in", file("in.wav"), "--out"};
        if (stopped) args.insert(args.begin(), "--stopped");
        std::vector<std::string> withPreroll = args, without = args;
        withPreroll.push_back(file("preroll.wav"));
        without.insert(without.end(), {file("none.wav"), "--preroll", "0"});
        ASSERT_EQ(run(withPreroll).exitCode, 0);
        ASSERT_EQ(run(without).exitCode, 0);
        // From 0.1 s on, the fades long over.
        const std::vector<float> a = samplesFrom(file("preroll.wav"), 4800), b = samplesFrom(file("none.wav"), 4800);
        ASSERT_EQ(a.size(), b.size());
        const auto differ = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_TRUE(differ.first == a.end()) << "from frame " << 4800 + (differ.first - a.begin()) / 2;
      }
}

// REVERSE and TEMPO DELAY fade in on their own: how long the preroll lasts
// changes nothing of what they make of the input.
TEST_F(HostProgramTest, EffectsThatFadeInOnTheirOwnSoundTheSameAfterAnyPreroll) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  writeGlide(file("in.wav"));
  for (const std::string effect : {"REVERSE=1", "REVERSE=0.4", "TEMPO DELAY=0.6"})
    for (const bool stopped : {false, true}) {
      SCOPED_TRACE(effect + (stopped ? ", stopped" : ""));
      std::vector<std::string> args = {"--preset", "Init", "--param", effect, "--in", file("in.wav")};
      if (stopped) args.push_back("--stopped");
      for (const std::string preroll : {"0.2", "0.5"}) {
        std::vector<std::string> these = args;
        these.insert(these.end(), {"--preroll", preroll, "--out", file(preroll + ".wav")});
        ASSERT_EQ(run(these).exitCode, 0);
      }
      EXPECT_TRUE(samplesFrom(file("0.2.wav"), 0) == samplesFrom(file("0.5.wav"), 0));
    }
}
