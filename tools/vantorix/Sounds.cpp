// Generated PCM sounds in the sounds folder: short effects, a pair that a sound
// group alternates, a loop longer than one whole sound buffer, and one long enough
// to be streamed.
#include <cstdio>

#include "DataSet.h"
#include "WaveFormat.h"

namespace {

struct SampleSound {
  const char* name;
  uint32_t rate;
  uint16_t bits;
  uint32_t ms;
  std::vector<double> freqs;
  double noise;
};

void WriteSounds(const vxdata::DataSet& data) {
  const SampleSound sounds[] = {
      {"Bounce", 22050, 8, 120, {330, 660}, 0.1},          // 2,646 bytes
      {"Whistle", 22050, 16, 600, {2000, 2300}, 0},        // 26,460 bytes
      {"Hit1", 11025, 8, 150, {180}, 0.5},                 // the group pair
      {"Hit2", 11025, 8, 150, {140}, 0.5},
      {"Crowd", 22050, 8, 2000, {110, 220, 440}, 0.8},     // 44,100 bytes, looped
      {"GoalHorn", 22050, 16, 2500, {233, 294, 349}, 0},   // 110,250 bytes, streamed
      {"Hum", 22050, 8, 300, {60, 120}, 0.05},             // a loop that fits one buffer
      {"Cheer1", 11025, 8, 400, {500}, 0.6},               // a group of three
      {"Cheer2", 11025, 8, 400, {600}, 0.6},
      {"Cheer3", 11025, 8, 400, {700}, 0.6},
      {"Boo", 11025, 8, 500, {90}, 0.3},
      {"Buzzer", 22050, 8, 700, {150, 155}, 0.1},
      {"Beep1", 22050, 8, 100, {1000}, 0},
      {"Beep2", 22050, 8, 100, {1500}, 0},
      {"Swish", 22050, 8, 250, {}, 0.9},
      {"Thud", 11025, 8, 200, {60}, 0.2},
  };
  for (const SampleSound& s : sounds) {
    vxdata::WaveSound wave;
    wave.rate = s.rate;
    wave.bits = s.bits;
    wave.samples = vxdata::Tone(s.rate, s.bits, s.ms, s.freqs, s.noise);
    data.Write(std::string("Data\\Sounds\\") + s.name + ".wav", vxdata::EncodeWave(wave));
  }
  // The music disc in drive D: seven audio tracks, a chord each.
  for (int track = 1; track <= 7; ++track) {
    vxdata::WaveSound wave;
    wave.rate = 22050;
    wave.bits = 16;
    double root = 110.0 * (1 + track / 7.0);
    wave.samples = vxdata::Tone(wave.rate, wave.bits, 3000, {root, root * 1.25, root * 1.5});
    char name[32];
    std::snprintf(name, sizeof name, "CD\\Track%02d.wav", track);
    data.Write(name, vxdata::EncodeWave(wave));
  }
}

}  // namespace

VANTORIX_DATA_WRITER(20, "sounds", WriteSounds);
