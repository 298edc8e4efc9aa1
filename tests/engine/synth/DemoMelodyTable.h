#pragma once

// The demo melody as the tests expect to hear it, at 44100 Hz.
inline constexpr int kDemoStep = 8001;  // samples per step
inline constexpr double kDemoRate = 44100.0;

// Entries (note, steps) in playing order; 0 is a rest. A length of 0 lasts
// one step like a length of 1, and so does a rest.
inline constexpr int kDemoMelody[37][2] = {
    {48, 2}, {43, 1}, {44, 1}, {46, 2}, {44, 1}, {43, 1}, {41, 2}, {41, 1}, {44, 1}, {48, 2},
    {46, 1}, {44, 1}, {43, 3}, {44, 1}, {46, 2}, {48, 2}, {44, 2}, {41, 2}, {41, 4}, {0, 0},
    {46, 2}, {49, 1}, {53, 2}, {51, 1}, {49, 1}, {48, 3}, {44, 1}, {48, 2}, {46, 1}, {44, 1},
    {43, 3}, {44, 0}, {46, 2}, {48, 2}, {44, 2}, {41, 2}, {41, 4}};
