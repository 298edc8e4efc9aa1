#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "framework/core/MidiMessage.h"

// A sixteen-voice synthesiser driven by MIDI note on, note off and pitch bend.
// Lives on the audio thread: messages arrive there through the app's queue and
// the app renders the active `voices` into each block itself. Nothing here
// allocates after construction or takes a lock; voice stealing draws from the
// synthesiser's own generator, seeded so runs repeat.
template <typename V>
class PolySynth : public MidiListener {
 public:
  static constexpr int kNumVoices = 16;
  static constexpr std::uint_fast32_t kDefaultSeed = 0x5eed;

  std::vector<V> voices;

  PolySynth() : voices(kNumVoices) {}

  // Audio thread. The channel is ignored; so is the frame offset.
  void midiReceived(const MidiMessage& message, int /*frameOffset*/) {
    switch (message.status) {
      case 0x80:
        if (isMidiNote(message.note)) noteOff(message.note);
        break;
      case 0x90:
        if (!isMidiNote(message.note)) break;
        if (message.value != 0) {
          noteOn(message.note, message.value);
        } else {
          noteOff(message.note);
        }
        break;
      case 0xE0: {
        // 0 bends down an octave, 8192 is the centre, 16383 exactly an octave up.
        int v = message.value;
        if (v < 0) v = 0;
        if (v > 16383) v = 16383;
        const float octaves = static_cast<float>(v - 8192 + (v > 8192 ? 1 : 0)) / 8192.0f;
        for (auto& voice : voices) {
          if (voice.isActive()) voice.pitchBend(octaves);
        }
        break;
      }
      default:
        break;
    }
  }

  void midiReceived(const MidiMessage& message) override { midiReceived(message, 0); }

  // A voice that last played this note takes it again, sounding or not;
  // otherwise a free voice, or a stolen one when all sound.
  void noteOn(int note, int velocity) {
    for (auto& voice : voices) {
      if (voice.getNote() == note) {
        voice.noteOn(note, velocity);
        return;
      }
    }
    findFreeVoice().noteOn(note, velocity);
  }

  void noteOff(int note) {
    for (auto& voice : voices) {
      if (voice.getNote() == note && !voice.isReleasing()) voice.noteOff();
    }
  }

  // The first voice that is not sounding; when all sound, a random one.
  V& findFreeVoice() {
    for (auto& voice : voices) {
      if (!voice.isActive()) return voice;
    }
    return voices[generator() % voices.size()];
  }

 private:
  // Notes outside the MIDI range would reach frequencies that overflow to
  // infinity and leave a voice's phase NaN for good.
  static bool isMidiNote(int note) { return note >= 0 && note <= 127; }

  std::minstd_rand generator{kDefaultSeed};
};
