#pragma once

#include <string>
#include <vector>

// Maths and text helpers shared by the whole system. Stateless and re-entrant;
// randf and randi draw from the C library generator, so the audio path keeps
// its own generators instead.

// Linear map of value from inMin..inMax to outMin..outMax; clamp limits the
// result to the output range whichever way round it lies.
float mapf(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);
float clampf(float value, float lo, float hi);
// Uniform in lo..hi, never returning hi itself.
float randf(float lo, float hi);
// Whole number from lo to hi inclusive; bounds given the other way round
// (hi < lo) mean the same range. Any two ints are valid bounds.
int randi(int lo, int hi);
float rms2db(float gain);
float db2rms(float db);
// Quintic ease x^3 (x (6x - 15) + 10); not clamped.
float smootherstep(float x);
// MIDI note number to Hz (A4 = 69 = 440 Hz).
float mtof(float note);

// Fixed notation with exactly `decimals` digits after the point.
std::string to_string(float value, int decimals);
// Replaces every occurrence of `from`; replaced text is never searched again.
void replaceAll(std::string& s, const std::string& from, const std::string& to);
std::vector<std::string> split(const std::string& s, const std::string& delimiter,
                               bool skipEmpty = false, bool trimEach = false);
std::string trim(const std::string& s);
std::string trimFront(const std::string& s);
std::string trimBack(const std::string& s);
