// The demo's sample sounds (type 5) and music files, synthesised here: each effect
// is a short tone sweep with a little noise, either a RIFF WAVE resource (16-bit at
// 22,050 Hz) or raw 8-bit unsigned data at 11,025 Hz; the songs are 8-bit WAVE files
// of a few seconds, each its own short tune.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RezWriter.h"

namespace sample {

constexpr uint32_t kTypeSound = 5;

// A WAVE file with the plain 44-byte header.
inline rez::Bytes WaveFile(uint32_t rate, uint16_t bits, uint16_t channels, const rez::Bytes& data) {
  rez::Bytes w = {'R', 'I', 'F', 'F'};
  auto put16 = [&](uint32_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  rez::Put32(w, 36 + static_cast<uint32_t>(data.size()));
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<uint8_t>(c));
  rez::Put32(w, 16);
  put16(1);
  put16(channels);
  rez::Put32(w, rate);
  rez::Put32(w, rate * channels * bits / 8);
  put16(channels * bits / 8);
  put16(bits);
  for (char c : std::string("data")) w.push_back(static_cast<uint8_t>(c));
  rez::Put32(w, static_cast<uint32_t>(data.size()));
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

// A sweep from `from` to `to` Hz over `seconds`, fading in and out, in -1..1.
inline std::vector<double> Sweep(double from, double to, double seconds, uint32_t rate, double noise, uint32_t seed) {
  size_t n = static_cast<size_t>(seconds * rate);
  std::vector<double> v(n);
  double phase = 0;
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / static_cast<double>(n);
    phase += 2 * M_PI * (from + (to - from) * t) / rate;
    x = x * 1664525u + 1013904223u;
    double envelope = std::min(1.0, t * 20) * (1 - t);
    v[i] = envelope * ((1 - noise) * std::sin(phase) + noise * ((x >> 8) / 8388608.0 - 1));
  }
  return v;
}

inline rez::Bytes Unsigned8(const std::vector<double>& v, double gain) {
  rez::Bytes b;
  for (double s : v) b.push_back(static_cast<uint8_t>(std::lround(128 + 120 * gain * s)));
  return b;
}

inline rez::Bytes Signed16(const std::vector<double>& v, double gain) {
  rez::Bytes b;
  for (double s : v) {
    int16_t q = static_cast<int16_t>(std::lround(30000 * gain * s));
    b.push_back(static_cast<uint8_t>(q));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(q) >> 8));
  }
  return b;
}

// The ids the sample plays: the intro (75), the weapons (15-17, 82, 93), the player
// (64, 65), doors (27), the pickups and the monsters of the sample levels.
inline const std::vector<uint32_t>& SampleSoundIds() {
  static const std::vector<uint32_t> ids = {
      75, 15, 16, 17, 82, 93, 64, 65, 27,
      1, 18, 20, 36, 37, 62, 63, 72, 74, 78, 79, 83, 86, 91, 92, 95, 96, 120, 132,
      49, 50, 51, 52, 53, 21, 22, 23, 24, 25, 67, 68, 69, 70, 71, 39, 40, 43, 47, 117};
  return ids;
}

// Even ids are WAVE resources, odd ones raw data, so both forms play.
inline rez::Bytes SampleSound(uint32_t id) {
  if (id == 75) return WaveFile(22050, 16, 1, Signed16(Sweep(110, 440, 1.2, 22050, 0.1, id), 0.8));
  double base = 150 + (id * 37) % 600;
  double seconds = 0.15 + (id % 5) * 0.05;
  if (id % 2 == 0) return WaveFile(22050, 16, 1, Signed16(Sweep(base, base * 0.6, seconds, 22050, 0.3, id), 0.7));
  return Unsigned8(Sweep(base, base * 1.5, seconds, 11025, 0.3, id), 0.7);
}

inline std::map<uint32_t, rez::Resource> SampleSounds() {
  std::map<uint32_t, rez::Resource> sounds;
  for (uint32_t id : SampleSoundIds()) sounds[id] = rez::Resource{id, SampleSound(id), 0, false};
  return sounds;
}

// "Music/SongNN.Wav" of the title (4), the levels (3) and the quit screen (2): a tune
// of plucked notes, 8-bit mono at 11,025 Hz, a little over three seconds; each song
// keeps to an octave of its own, so that no note of one is heard in another.
inline rez::Bytes SampleSong(uint32_t track) {
  static const double kScale[] = {261.6, 293.7, 329.6, 349.2, 392.0, 440.0, 493.9};
  const uint32_t rate = 11025, noteLength = rate / 4;
  std::vector<double> v;
  for (uint32_t note = 0; note < 14; ++note) {
    double f = kScale[(note * (track + 2) + track) % 7] * std::ldexp(1.0, static_cast<int>(track % 3) - 1);
    for (uint32_t i = 0; i < noteLength; ++i) {
      double t = static_cast<double>(i) / rate;
      v.push_back(std::exp(-t * 6) * std::sin(2 * M_PI * f * t));
    }
  }
  return WaveFile(rate, 8, 1, Unsigned8(v, 0.6));
}

inline const std::vector<uint32_t>& SampleSongTracks() {
  static const std::vector<uint32_t> tracks = {2, 3, 4};
  return tracks;
}

}  // namespace sample
