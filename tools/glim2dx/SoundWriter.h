// The adventure's sounds: the two block forms encoded from 16-bit samples (the shift and
// filter of each block chosen by least error against the decoder's own arithmetic), the
// tones the sample set is made of, and the files that hold them: "english.idx" and
// "english.smp" (speech and effects) and the harbour's music file.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Bytes.h"

namespace glimdata {

constexpr int kSoundRate = 22050;

struct BlockForm {
  int blockBytes;  // 33 or 25
  int codeBits;    // 8 or 6
  double multiplier;
};
inline const BlockForm kMusicBlocks{33, 8, 1.007843258};
inline const BlockForm kSpeechBlocks{25, 6, 1.032226562};

// Encodes samples (padded with silence to whole blocks of 32).
inline std::vector<uint8_t> EncodeBlocks(const std::vector<int16_t>& samples, const BlockForm& form) {
  static const double k[4][2] = {{0, 0}, {0.9375, 0}, {1.796875, -0.8125}, {1.53125, -0.859375}};
  const int unit = 1 << (16 - form.codeBits);
  const int top = (1 << (form.codeBits - 1)) - 1;
  std::vector<uint8_t> out;
  double s1 = 0, s2 = 0;
  for (size_t at = 0; at < samples.size(); at += 32) {
    double best = -1, bestS1 = 0, bestS2 = 0;
    int bestHeader = 0;
    int bestCodes[32] = {};
    for (int f = 0; f < 4; ++f)
      for (int e = 0; e < 16; ++e) {
        const double scale = std::ldexp(1.0, -e) * unit * form.multiplier;
        double a = s1, b = s2, error = 0;
        int codes[32];
        for (int i = 0; i < 32; ++i) {
          const double want = at + i < samples.size() ? samples[at + i] : 0;
          const double prediction = k[f][0] * a + k[f][1] * b;
          double t = std::nearbyint((want - prediction) / scale);
          if (t > top) t = top;
          if (t < -top - 1) t = -top - 1;
          codes[i] = static_cast<int>(t);
          const double y = static_cast<int16_t>(codes[i] * unit) * form.multiplier * std::ldexp(1.0, -e) + k[f][0] * a + k[f][1] * b;
          b = a;
          a = y;
          double r = std::nearbyint(y);
          r = r > 32767 ? 32767 : r < -32768 ? -32768 : r;
          error += (r - want) * (r - want);
        }
        if (best < 0 || error < best) {
          best = error;
          bestHeader = f << 6 | e;
          bestS1 = a;
          bestS2 = b;
          for (int i = 0; i < 32; ++i) bestCodes[i] = codes[i];
        }
      }
    s1 = bestS1;
    s2 = bestS2;
    out.push_back(static_cast<uint8_t>(bestHeader));
    if (form.codeBits == 8) {
      for (int c : bestCodes) out.push_back(static_cast<uint8_t>(c));
    } else {
      for (int g = 0; g < 8; ++g) {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 6 | (static_cast<uint32_t>(bestCodes[4 * g + i]) & 0x3F);
        out.push_back(static_cast<uint8_t>(bits >> 16));
        out.push_back(static_cast<uint8_t>(bits >> 8));
        out.push_back(static_cast<uint8_t>(bits));
      }
    }
  }
  return out;
}

// A tone of `seconds`: sine partials at `hz` and its octave, with a short fade at each
// end; `noise` mixes in a rough hiss (creaks, splashes, the sea).
inline std::vector<int16_t> Tone(double seconds, double hz, double amplitude, double noise = 0, double glide = 0) {
  const size_t n = static_cast<size_t>(seconds * kSoundRate);
  std::vector<int16_t> out(n);
  uint32_t seed = 12345;
  double phase = 0, hiss = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    phase += 2 * M_PI * (hz + glide * t) / kSoundRate;
    seed = seed * 1103515245u + 12345u;
    hiss = 0.7 * hiss + 0.3 * (static_cast<double>(seed >> 16 & 0x7FFF) / 16384.0 - 1.0);
    const double edge = std::fmin(1.0, std::fmin(t, seconds - t) * 50);
    const double v = (1 - noise) * (0.7 * std::sin(phase) + 0.3 * std::sin(2 * phase)) + noise * hiss;
    out[i] = static_cast<int16_t>(std::lround(amplitude * edge * v));
  }
  return out;
}

inline std::vector<int16_t> Notes(const std::vector<double>& hz, double each, double amplitude) {
  std::vector<int16_t> out;
  for (double h : hz) {
    std::vector<int16_t> note = Tone(each, h, amplitude);
    out.insert(out.end(), note.begin(), note.end());
  }
  return out;
}

// The sample numbers of the sample set (a sample's number is its text id for speech).
constexpr int kArrivalLineSample = 1;
constexpr int kTwoPartLineSample = 2;
constexpr int kCreakSample = 3;
constexpr int kSplashSample = 4;
constexpr int kSeaSample = 5;
// The fisherman's voiced lines, numbered by their texts: his two-part answer and his
// thanks for the worms.
constexpr int kFisherAnswerSample = 151;
constexpr int kFisherThanksSample = 152;
constexpr int kSampleIndexCount = 153;  // sample 6 is absent, as are 7-150

struct SampleSet {
  std::vector<uint8_t> index;    // "english.idx"
  std::vector<uint8_t> samples;  // "english.smp"
};

// One sample: its length word and blocks, or with several parts the part count (bit 31
// set) and each part's length and blocks.
inline SampleSet BuildSampleSet() {
  std::vector<std::vector<std::vector<int16_t>>> sounds(kSampleIndexCount);
  sounds[kArrivalLineSample] = {Tone(1.2, 180, 9000, 0.1, 40)};
  sounds[kTwoPartLineSample] = {Tone(0.5, 220, 8000, 0.1, -30), Tone(0.6, 200, 8000, 0.1, 30)};
  sounds[kCreakSample] = {Tone(0.4, 90, 12000, 0.5, -60)};
  sounds[kSplashSample] = {Tone(0.6, 400, 10000, 0.9)};
  sounds[kSeaSample] = {Tone(2.5, 60, 6000, 0.8)};
  sounds[kFisherAnswerSample] = {Tone(1.0, 120, 9000, 0.15, -20), Tone(1.2, 110, 9000, 0.15, 25)};
  sounds[kFisherThanksSample] = {Tone(1.4, 130, 9000, 0.15, 15)};
  SampleSet set;
  PutU32(set.samples, 0);  // no sample starts at offset 0, which means absent
  for (size_t s = 0; s < sounds.size(); ++s) {
    if (sounds[s].empty()) {
      PutU32(set.index, 0);
      continue;
    }
    PutU32(set.index, static_cast<uint32_t>(set.samples.size()));
    if (sounds[s].size() > 1) PutU32(set.samples, 0x80000000u | static_cast<uint32_t>(sounds[s].size()));
    for (const std::vector<int16_t>& part : sounds[s]) {
      std::vector<uint8_t> coded = EncodeBlocks(part, kSpeechBlocks);
      PutU32(set.samples, static_cast<uint32_t>(coded.size()));
      set.samples.insert(set.samples.end(), coded.begin(), coded.end());
    }
  }
  return set;
}

// The harbour's music: segment 0, a tune of 3 s, and segment 1, a shorter phrase whose
// length is not a whole number of blocks. Their lengths and offsets are the ones the
// harbour's segment table holds.
constexpr uint32_t kHarbourSegment0Bytes = 132300;
constexpr uint32_t kHarbourSegment1Bytes = 66150;
inline uint32_t MusicBytes(uint32_t decoded) { return (decoded + 63) / 64 * 33; }

inline std::vector<int16_t> HarbourSegment(int segment) {
  std::vector<int16_t> s = segment == 0 ? Notes({262, 330, 392, 523, 392, 330}, 0.5, 7000)
                                        : Notes({294, 349, 440}, 0.5, 6000);
  s.resize((segment == 0 ? kHarbourSegment0Bytes : kHarbourSegment1Bytes) / 2);
  return s;
}

inline std::vector<uint8_t> HarbourMusicFile() {
  std::vector<uint8_t> out;
  for (int segment : {0, 1}) {
    std::vector<uint8_t> coded = EncodeBlocks(HarbourSegment(segment), kMusicBlocks);
    out.insert(out.end(), coded.begin(), coded.end());
  }
  return out;
}

}  // namespace glimdata
