/*
 * Holds the audio system's shared settings and its link to the app; the port and latency queries
 * only log an error and return an empty AudioPort or 0. Changing the sample rate or buffer size of
 * a running system stops it, stores the value and starts it again, so the new value takes effect
 * on restart.
 */
#include "framework/core/AudioSystem.h"

#include "framework/core/AudioIO.h"
#include "framework/core/Log.h"

void _AudioSystem::setInput(AudioPort) {
  Log::e() << "AudioSystem::setInput() not implemented - you got to do it yourself";
}

void _AudioSystem::setOutput(AudioPort) {
  Log::e() << "AudioSystem::setOutput() not implemented - you got to do it yourself";
}

AudioPort _AudioSystem::getInput() {
  Log::e() << "AudioSystem::getInput() not implemented - you got to do it yourself";
  return AudioPort{};
}

AudioPort _AudioSystem::getOutput() {
  Log::e() << "AudioSystem::getOutput() not implemented - you got to do it yourself";
  return AudioPort{};
}

double _AudioSystem::getLatency() {
  Log::e() << "Error: AudioSystem::getLatency() not implemented!";
  return 0;
}

void _AudioSystem::setSampleRate(float rate) {
  if (isRunning()) {
    stop();
    sampleRate = rate;
    start();
  } else {
    sampleRate = rate;
  }
}

void _AudioSystem::setBufferSize(int frames) {
  if (isRunning()) {
    stop();
    bufferSize = frames;
    start();
  } else {
    bufferSize = frames;
  }
}

float _AudioSystem::getSampleRate() { return sampleRate; }

int _AudioSystem::getBufferSize() { return bufferSize; }

// The lambdas capture the raw pointer, so app must outlive every call of these callbacks.
void _AudioSystem::bindToApp(AudioIO* app) {
  outputCallback = [app](float* samples, int frames, int channels) {
    app->audioOut(samples, frames, channels);
  };
  inputCallback = [app](float* samples, int frames, int channels) {
    app->audioIn(samples, frames, channels);
  };
}
