// Generated PCM sounds in the sounds folder: short effects, a pair that a sound
// group alternates, a loop longer than one whole sound buffer, and one long enough
// to be streamed.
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
  };
  for (const SampleSound& s : sounds) {
    vxdata::WaveSound wave;
    wave.rate = s.rate;
    wave.bits = s.bits;
    wave.samples = vxdata::Tone(s.rate, s.bits, s.ms, s.freqs, s.noise);
    data.Write(std::string("Data\\Sounds\\") + s.name + ".wav", vxdata::EncodeWave(wave));
  }
}

}  // namespace

VANTORIX_DATA_WRITER(20, "sounds", WriteSounds);
