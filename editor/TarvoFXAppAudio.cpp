// The standalone build's audio: keyboard synthesiser, microphone and demo
// song through the engine; and the notice drawn above the editor.

#ifdef TARVO_STANDALONE

#include <algorithm>
#include <string>

#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"

namespace {
// The notice above the editor: the plug-in build is the one to use in hosts.
constexpr const char* kNoticeFirst = "Tarvo FX is an LV2 plugin - use it as an effect in a host ";
constexpr const char* kNoticeSecond = "that supports LV2 like Ardour, Carla, jalv etc.";
// The clock and the demo tempo count 48000 samples a second, whatever rate the device runs at.
constexpr double kClockRate = 48000;
// The engine's input is the mix at a fifth of its level.
constexpr float kInputGain = 0.2f;
}  // namespace

// Mono is spread to both channels and stereo is copied as it is; other channel counts leave
// micBuffer as it was.
void TarvoFXApp::audioIn(float* samples, int frames, int channels) {
  if (samples == nullptr || frames < 0) return;
  if (channels == 1) {
    micBuffer.setStereoFromMono(samples, frames);
  } else if (channels == 2) {
    micBuffer.set(samples, static_cast<size_t>(frames) * 2, 0, 1);
  }
}

// Per block: queued notes go to the synth, the buffer is cleared, then voices, microphone and demo
// song are mixed. The whole mix is scaled into the engine, and the engine's output is copied back
// over samples.
void TarvoFXApp::audioOut(float* samples, int frames, int channels) {
  if (samples == nullptr || frames <= 0 || channels <= 0) return;
  const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);

  MidiMessage message;
  while (midiQueue.try_dequeue(message)) synth.midiReceived(message, 0);

  std::fill(samples, samples + n, 0.0f);
  for (auto& voice : synth.voices) {
    if (voice.isActive()) voice.render(samples, frames, channels);
  }
  if (micOn.load(std::memory_order_relaxed) && !micBuffer.empty()) {
    // The mic block may differ in length from this one, so only the overlap is added.
    const size_t count = std::min(n, micBuffer.size());
    for (size_t i = 0; i < count; ++i) samples[i] += micBuffer[i];
  }
  const bool demo = demoOn.load(std::memory_order_relaxed);
  // The song writes two samples per frame.
  if (demo && channels == 2) demoSong.render(samples, frames);

  // The engine buffers follow the block size; 256 stereo frames need 512 samples. They are resized
  // only when that size changes.
  if (engineIn.size() != n) {
    engineIn.resize(n, 0.0f);
    engineOut.resize(n, 0.0f);
  }
  for (size_t i = 0; i < n; ++i) engineIn[i] = samples[i] * kInputGain;

  if (demo) {
    const double stepLength = demoSong.stepLength;
    // Four song steps make a beat. With stepLength 7200, the song runs 48000 / 7200 x 60 = 400
    // steps a minute, so tempo is 100 and the beat position is the steps so far over 4.
    engine->tempo = 1.0 / (stepLength / kClockRate / 60.0) * 0.25;
    engine->beatPosition =
        (static_cast<double>(demoSong.sampleInStep) / stepLength + demoSong.stepCount) * 0.25;
  } else {
    engine->tempo = bpm;
    // At 100 bpm, a 480-frame block advances the clock by 100 / 60 x 480 / 48000, about 0.0167
    // beats.
    clockBeats += bpm / 60.0 * frames / kClockRate;
    engine->beatPosition = clockBeats;
  }
  // The engine is told once that the transport runs.
  if (!engine->playing) {
    engine->playing = true;
    engine->playStateChanged();
  }
  engine->process(engineIn, engineOut, channels);
  std::copy(engineOut.begin(), engineOut.begin() + static_cast<std::ptrdiff_t>(n), samples);
}

// Clears the window and fills the root's rectangle with the darkened background. It then writes
// the notice centred in the strip above the root, at half the root's top offset.
void TarvoFXApp::draw() {
  const int W = g.width;
  const int H = g.height;
  const float P = static_cast<float>(global.padding);
  g.clear(hexColor(0x1D1E1F, 1));
  const glm::vec4 c = global.bgColor;
  g.setColor(c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a);
  g.drawRect(*root);
  g.setColor(0.8f);
  const float cx = static_cast<float>(W / 2);
  const float y = root->y * 0.5f;
  // A line wider than the window less its padding is drawn smaller to fit.
  const float maxWidth = static_cast<float>(W) - 2 * P;
  auto line = [this, cx, maxWidth](const std::string& text, float lineY) {
    const float width = global.bigFont.getWidth(text);
    // A 960 px line with maxWidth 768 (an 800 px window, padding 16) is scaled by 0.8; a window no
    // wider than twice the padding draws it at full size.
    const float shrink = width > maxWidth && maxWidth > 0 ? maxWidth / width : 1.0f;
    g.pushMatrix();
    g.translate(cx, lineY);
    g.scale(shrink);
    global.bigFont.drawCentred(g, text, {0, 0});
    g.popMatrix();
  };
  if (W > H) {
    // Landscape uses one line, raised by one padding when the window is more than twice as wide as
    // high. Portrait splits the notice in two, the first line two paddings above the second.
    const float lineY = static_cast<float>(W) / static_cast<float>(H) > 2 ? y - P : y;
    line(std::string(kNoticeFirst) + kNoticeSecond, lineY);
  } else {
    line(kNoticeFirst, y - 2 * P);
    line(kNoticeSecond, y);
  }
}

#endif
