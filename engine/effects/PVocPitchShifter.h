#pragma once

#include <array>

#include "framework/core/FloatBuffer.h"
#include "platform/fft/RealFFT.h"

// Phase-vocoder pitch shifter: overlapping Hann-windowed frames, the true
// frequency of each bin estimated from its phase advance, bins moved by the
// pitch ratio, overlap-add resynthesis. A sample enters the input FIFO
// frameSize - frameSize / oversampling samples in and is complete after
// `oversampling` frames, so the output lags the input by frameSize samples.
// At ratio 1 it gives the input back scaled by 1.5 (the squared Hann windows
// of four overlapping frames sum to 1.5). Every buffer is a member: shifting
// allocates nothing.
class PVocPitchShifter {
 public:
  static constexpr int kMaxLog2FrameSize = 13;
  static constexpr int kMaxFrameSize = 1 << kMaxLog2FrameSize;

  // allowAvx2 false keeps the portable build of the frame and the transform
  // on any processor; otherwise the AVX2 build runs where the processor has it.
  explicit PVocPitchShifter(bool allowAvx2 = true);
  virtual ~PVocPitchShifter();

  // Audio thread. Shifts count samples from in to out (they may be the same
  // array). frameSize must be a power of two from 16 to 8192 and oversampling
  // divide it; otherwise, or when the transform could not be set up, out
  // receives in unchanged. A change of frame size or oversampling restarts
  // the shifter from silence. A non-finite input sample enters as 0.
  void vox2PitchShift(float ratio, long count, long frameSize, long oversampling,
                      float sampleRate, const float* in, float* out);
  // Shifts a mono buffer in place by `semitones` with `frameSize` and
  // `oversampling` at 44100 Hz.
  void shiftBuffer(FloatBuffer& mono);
  // Main thread: the restart that the first shift with frame size n and
  // oversampling o would make (clearing every buffer, the window computed),
  // made now, so that the audio thread does not pay it. The same state as
  // that restart; nothing when the shifter already runs n and o.
  void prepare(int n, int o);

  float semitones = 0;
  int frameSize = 1024;
  int oversampling = 4;
  float ratio = 1;

  // Main thread: what a new shifter holds, every buffer 0 and no frame size
  // chosen yet (the next shift restarts it).
  void reset();

 private:
  void restart(int n, int o);
  // One frame: the same body built for any processor and for AVX2 (the same
  // operations in the same order, so the same results), the build chosen by
  // the transform's.
  void processFrame(float pitchRatio, int n, int o, int log2n, double sampleRate);
  void processFramePortable(float pitchRatio, int n, int o, int log2n, double sampleRate);
  void processFrameAvx2(float pitchRatio, int n, int o, int log2n, double sampleRate);
  void processFrameBody(float pitchRatio, int n, int o, int log2n, double sampleRate);

  RealFFT fft;
  std::array<float, kMaxFrameSize> inFifo{};
  std::array<float, kMaxFrameSize> outFifo{};
  std::array<float, 2 * kMaxFrameSize> work{};
  // Phases and frequencies in double, the accumulated phase wrapped to one
  // turn: in float the sum loses the phase within minutes of play, and a
  // rounded frequency turns into a steady phase drift.
  std::array<double, kMaxFrameSize / 2 + 1> lastPhase{};
  std::array<double, kMaxFrameSize / 2 + 1> sumPhase{};
  std::array<float, 2 * kMaxFrameSize> outputAccum{};
  std::array<double, kMaxFrameSize> anaFreq{};
  std::array<float, kMaxFrameSize> anaMagn{};
  std::array<double, kMaxFrameSize> synFreq{};
  std::array<float, kMaxFrameSize> synMagn{};
  std::array<float, kMaxFrameSize / 2 + 1> binPhase{};  // per-frame scratch: bin phases
  // The previous frame's spectrum (a bad bin as 0), for the phases worked
  // exactly where the rounding of the fast ones could change a frequency.
  std::array<float, kMaxFrameSize + 2> lastSpectrum{};
  std::array<int, kMaxFrameSize / 2 + 1> binMarks{};  // per-frame scratch
  std::array<double, kMaxFrameSize> window{};  // Hann window of the current frame size
  long rover = 0;  // FIFO position, 0 = not started
  int currentFrameSize = 0;
  int currentOversampling = 0;
};
