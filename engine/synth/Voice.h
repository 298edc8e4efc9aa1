#pragma once

// One voice of a polyphonic synthesiser. Voices are held by value and never
// deleted through this interface, so the destructor is protected and not
// virtual.
class Voice {
 public:
  // Adds `frames` frames into `out`, which holds frames x channels interleaved
  // samples. Audio thread.
  virtual void render(float* out, int frames, int channels) = 0;
  // note: MIDI note number; velocity 0..127.
  virtual void noteOn(int note, int velocity) = 0;
  virtual void noteOff() = 0;
  // Bend of the sounding note, in octaves (-1..1 from a MIDI pitch wheel).
  virtual void pitchBend(float octaves) = 0;
  virtual bool isActive() = 0;
  virtual bool isReleasing() = 0;
  // The note of the last note on; kept after the voice falls silent.
  virtual int getNote() = 0;

 protected:
  Voice() = default;
  Voice(const Voice&) = default;
  Voice& operator=(const Voice&) = default;
  ~Voice() = default;
};
