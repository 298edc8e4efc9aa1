/*
 * Tests PolySynth<SinVoice> by building raw MIDI messages, passing them to midiReceived, then
 * reading the voices directly or rendering every active voice into one interleaved stereo block.
 * Pitch is measured with peakFrequency on the left channel at 44100 Hz. The tests cover voice
 * allocation: a repeated note keeps its voice, a freed note returns to the voice that last played
 * it, and a seventeenth note steals a seeded random voice. They also cover pitch bend over the
 * full wheel, and rendering with no allocation and no draws from std::rand.
 */
#include "engine/synth/PolySynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/synth/SinVoice.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {

using Synth = PolySynth<SinVoice>;

// Builds a MidiMessage from three raw bytes: the status byte carries the message type in its high
// nibble and the channel in its low nibble.
MidiMessage midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const std::uint8_t bytes[3] = {status, data1, data2};
  return MidiMessage(bytes, 3);
}

// The channel is ORed into 0x90, so channel 5 gives status 0x95; note and velocity are narrowed to
// uint8_t before parsing.
MidiMessage noteOn(int note, int velocity, int channel = 0) {
  return midi(static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
              static_cast<std::uint8_t>(velocity));
}
MidiMessage noteOff(int note) { return midi(0x80, static_cast<std::uint8_t>(note), 64); }
// Splits a 14-bit wheel value into its low 7 bits and then its high 7 bits, as the two pitch-bend
// data bytes; 8192 becomes 0x00, 0x40, the centre.
MidiMessage bend(int value) {
  return midi(0xE0, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>((value >> 7) & 0x7F));
}

int activeVoices(Synth& synth) {
  int n = 0;
  for (auto& v : synth.voices) n += v.isActive() ? 1 : 0;
  return n;
}

// Idle voices keep their last note, so only an active voice counts as holding it; returns -1 if
// none does.
int voiceHolding(Synth& synth, int note) {
  for (int i = 0; i < static_cast<int>(synth.voices.size()); ++i) {
    if (synth.voices[i].isActive() && synth.voices[i].getNote() == note) return i;
  }
  return -1;
}

// Renders the active voices into a stereo block, as the app's audio hook does.
std::vector<float> renderStereo(Synth& synth, int frames) {
  // The block starts at zero and every active voice renders into it with a stride of 2, so two
  // notes appear together in one spectrum.
  std::vector<float> block(static_cast<size_t>(frames) * 2, 0.0f);
  for (auto& v : synth.voices) {
    if (v.isActive()) v.render(block.data(), frames, 2);
  }
  return block;
}

double measuredLeftHz(Synth& synth) {
  // The first 300 frames are dropped so the attack does not skew the peak estimate.
  renderStereo(synth, 300);  // let the attack finish
  const auto block = renderStereo(synth, 8192);
  // Searches 50 to 3000 Hz in 8192 frames of channel 0, read with a stride of 2.
  return peakFrequency(block.data(), 8192, 2, Window::SymmetricHann, 44100.0, 50, 3000);
}

}  // namespace

TEST(PolySynth, StartsWithSixteenIdleVoices) {
  Synth synth;
  ASSERT_EQ(synth.voices.size(), 16u);
  EXPECT_EQ(activeVoices(synth), 0);
  const auto block = renderStereo(synth, 64);
  for (float v : block) EXPECT_EQ(v, 0.0f);
}

TEST(PolySynth, NoteOnAndNoteOffFromMidi) {
  Synth synth;
  synth.midiReceived(noteOn(60, 127), 0);
  ASSERT_EQ(activeVoices(synth), 1);
  const int v = voiceHolding(synth, 60);
  ASSERT_GE(v, 0);
  EXPECT_NEAR(synth.voices[v].frequency, noteHz(60), 0.01);
  // Velocity 127 maps to a gain of exactly 1.
  EXPECT_FLOAT_EQ(synth.voices[v].velocityGain, 1.0f);

  synth.midiReceived(noteOn(60, 0), 0);  // velocity 0 is a note off
  EXPECT_TRUE(synth.voices[v].isReleasing());

  synth.midiReceived(noteOn(62, 100, 5), 0);  // the channel is ignored
  const int w = voiceHolding(synth, 62);
  ASSERT_GE(w, 0);
  EXPECT_NE(w, v);
  synth.midiReceived(noteOff(62), 0);
  EXPECT_TRUE(synth.voices[w].isReleasing());

  renderStereo(synth, 5000);
  EXPECT_EQ(activeVoices(synth), 0);
}

TEST(PolySynth, TheListenerInterfaceReachesTheSameHandler) {
  Synth synth;
  MidiListener& listener = synth;
  listener.midiReceived(noteOn(67, 80));
  EXPECT_GE(voiceHolding(synth, 67), 0);
}

TEST(PolySynth, OneMeasuredToneAtTheNotesPitch) {
  Synth synth;
  synth.midiReceived(noteOn(69, 127), 0);
  EXPECT_NEAR(measuredLeftHz(synth), 440.0, 0.3);
}

TEST(PolySynth, SameNoteReusesItsVoice) {
  Synth synth;
  synth.midiReceived(noteOn(60, 127), 0);
  renderStereo(synth, 50);
  synth.midiReceived(noteOn(60, 100), 0);  // still sounding
  EXPECT_EQ(activeVoices(synth), 1);

  // After both fall silent, a note goes back to the voice that last played it
  // rather than the first free one.
  synth.midiReceived(noteOn(62, 100), 0);
  const int v60 = voiceHolding(synth, 60);
  const int v62 = voiceHolding(synth, 62);
  // With nothing stolen yet, the first two notes take voices 0 and 1 in order.
  ASSERT_EQ(v60, 0);
  ASSERT_EQ(v62, 1);
  synth.midiReceived(noteOff(60), 0);
  synth.midiReceived(noteOff(62), 0);
  // 5000 frames are enough for both releases to end, so both voices go idle before the retrigger.
  renderStereo(synth, 5000);
  ASSERT_EQ(activeVoices(synth), 0);
  synth.midiReceived(noteOn(62, 100), 0);
  EXPECT_EQ(voiceHolding(synth, 62), 1);
  EXPECT_EQ(activeVoices(synth), 1);
}

TEST(PolySynth, SeventeenthNoteStealsARandomVoice) {
  Synth synth;
  // All sixteen voices are now busy, so every note after this must steal one.
  for (int i = 0; i < 16; ++i) synth.midiReceived(noteOn(40 + i, 100), 0);
  ASSERT_EQ(activeVoices(synth), 16);

  std::set<int> stolen;
  for (int k = 0; k < 40; ++k) {
    std::vector<int> before;
    for (auto& v : synth.voices) before.push_back(v.getNote());
    const int note = 70 + k;
    synth.midiReceived(noteOn(note, 100), 0);
    EXPECT_EQ(activeVoices(synth), 16);
    const int v = voiceHolding(synth, note);
    ASSERT_GE(v, 0);
    // A steal replaces exactly one voice; every other voice keeps its note.
    for (int i = 0; i < 16; ++i) {
      if (i != v) {
        EXPECT_EQ(synth.voices[i].getNote(), before[i]);
      }
    }
    stolen.insert(v);
  }
  EXPECT_GT(stolen.size(), 4u);  // not always the same voice

  // Seeded: a second synthesiser makes the same choices.
  Synth a, b;
  for (int i = 0; i < 16; ++i) {
    a.midiReceived(noteOn(40 + i, 100), 0);
    b.midiReceived(noteOn(40 + i, 100), 0);
  }
  for (int k = 0; k < 10; ++k) {
    // Both synths start from the same seed, so each steal picks the same index in both.
    a.midiReceived(noteOn(90 + k, 100), 0);
    b.midiReceived(noteOn(90 + k, 100), 0);
    EXPECT_EQ(voiceHolding(a, 90 + k), voiceHolding(b, 90 + k));
  }
}

TEST(PolySynth, PitchBendUsesTheFullWheelRange) {
  struct Case {
    int value;
    double ratio;
  };
  // (v - 8192 + (v > 8192)) / 8192 octaves.
  const Case cases[] = {{16383, 2.0},          {8192, 1.0},
                        {0, 0.5},              {12288, std::pow(2.0, 4097.0 / 8192)},
                        {4096, std::sqrt(0.5)}, {10000, std::pow(2.0, 1809.0 / 8192)}};
  // Traced through the formula: 16383 gives (8191 + 1) / 8192 = one octave, so 440 becomes 880; 0
  // gives -8192 / 8192, so 440 halves to 220.
  for (const Case c : cases) {
    Synth synth;
    synth.midiReceived(noteOn(69, 127), 0);
    // The bend arrives after the note starts, so it must retune a voice that is already sounding.
    synth.midiReceived(bend(c.value), 0);
    EXPECT_NEAR(measuredLeftHz(synth), 440.0 * c.ratio, 0.4) << "bend " << c.value;
  }
}

TEST(PolySynth, PitchBendMovesSoundingVoicesAndCentreRestores) {
  Synth synth;
  synth.midiReceived(noteOn(57, 127), 0);  // 220 Hz
  synth.midiReceived(noteOn(76, 127), 0);  // 659.3 Hz
  synth.midiReceived(bend(16383), 0);
  renderStereo(synth, 300);
  auto block = renderStereo(synth, 8192);
  // A full bend doubles both notes, to 440 and about 1318.5 Hz; the two search ranges keep the
  // peaks apart.
  EXPECT_NEAR(peakFrequency(block.data(), 8192, 2, Window::SymmetricHann, 44100, 300, 600), 440.0, 0.4);
  EXPECT_NEAR(peakFrequency(block.data(), 8192, 2, Window::SymmetricHann, 44100, 1000, 1500), 2 * noteHz(76), 0.6);

  // The centre value 8192 is zero octaves, so the lower note returns to 220 Hz.
  synth.midiReceived(bend(8192), 0);
  block = renderStereo(synth, 8192);
  EXPECT_NEAR(peakFrequency(block.data(), 8192, 2, Window::SymmetricHann, 44100, 150, 300), 220.0, 0.3);

  // An idle voice is not bent: a note started after a bend plays in tune.
  Synth later;
  later.midiReceived(bend(0), 0);
  later.midiReceived(noteOn(69, 127), 0);
  EXPECT_NEAR(measuredLeftHz(later), 440.0, 0.3);
}

TEST(PolySynth, OutOfRangeValuesStayFiniteAndInRange) {
  Synth synth;
  // The fields are set directly, skipping byte parsing, so notes outside 0 to 127 reach the synth;
  // none of them may start a voice.
  MidiMessage m;
  m.status = 0x90;
  m.value = 100;
  for (int note : {-5, 128, 1000, 100000}) {
    m.note = note;
    synth.midiReceived(m, 0);
  }
  EXPECT_EQ(activeVoices(synth), 0);

  synth.midiReceived(noteOn(69, 127), 0);
  MidiMessage wheel;
  wheel.status = 0xE0;
  wheel.value = 1 << 30;  // treated as the top of the wheel
  synth.midiReceived(wheel, 0);
  // An oversized wheel value clamps to the top, one octave up: 880 Hz.
  EXPECT_NEAR(measuredLeftHz(synth), 880.0, 0.5);
  // The negative extreme clamps to the bottom, one octave down, and the output must stay finite.
  wheel.value = -(1 << 30);
  synth.midiReceived(wheel, 0);
  const auto block = renderStereo(synth, 4096);
  for (float v : block) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(peakFrequency(block.data(), 4096, 2, Window::SymmetricHann, 44100, 50, 3000), 220.0, 1.0);
}

TEST(PolySynth, NoteOffForAnUnheldNoteChangesNothing) {
  Synth synth;
  synth.midiReceived(noteOn(60, 127), 0);
  synth.midiReceived(noteOn(64, 127), 0);
  synth.midiReceived(noteOff(70), 0);
  // Status 0xB0 is a control change; it must leave every voice alone.
  synth.midiReceived(midi(0xB0, 7, 100), 0);  // other messages are ignored
  for (auto& v : synth.voices) EXPECT_FALSE(v.isReleasing());
  EXPECT_EQ(activeVoices(synth), 2);
}

TEST(PolySynth, LeftEqualsRight) {
  Synth synth;
  synth.midiReceived(noteOn(60, 127), 0);
  synth.midiReceived(noteOn(67, 90), 0);
  synth.midiReceived(noteOff(60), 0);
  const auto block = renderStereo(synth, 4096);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[2 * i], block[2 * i + 1]) << "frame " << i;
}

TEST(PolySynth, MidiAndRenderNeitherAllocateNorUseTheSharedGenerator) {
  Synth synth;
  std::vector<float> block(512, 0.0f);
  // The generator is seeded twice so that the next std::rand value is known; any call inside the
  // synth would shift it.
  std::srand(1234);
  const int expectedNext = std::rand();
  std::srand(1234);
  {
    testsupport::AllocationCounter counter;
    for (int k = 0; k < 40; ++k) {
      // From k = 16 on, every voice is busy, so each note-on goes through stealing under the
      // counter.
      synth.midiReceived(noteOn(30 + k, 100), 0);  // steals from the 17th on
      synth.midiReceived(bend(k * 400), 0);
      for (auto& v : synth.voices) {
        if (v.isActive()) v.render(block.data(), 256, 2);
      }
      // k / 2 releases earlier notes, some of which may already have been stolen.
      synth.midiReceived(noteOff(30 + k / 2), 0);
    }
    EXPECT_EQ(counter.count(), 0u);
  }
  // The C library generator takes a lock; voice stealing must not draw from it.
  EXPECT_EQ(std::rand(), expectedNext);
}
