// Audio files of the meter: WAV, FLAC and the other formats libsndfile reads, one channel, brought
// to the channel's sample rate by libsoxr (its high quality) when recorded at another.
#pragma once

#include <string>
#include <vector>

namespace mirel::meters {

struct AudioRead {
  std::vector<float> samples;  // at the channel's rate, full scale +-1
  double fileRate_Hz = 0.0;
  std::string error;  // empty on success; else names the file and what is wrong
};

// Files longer than this are refused: the meter holds them in memory.
inline constexpr double kMaxFileSeconds = 600.0;

AudioRead ReadAudioFile(const std::string& path);

// A mono 32-bit float WAV file at the channel's rate; the error text, or empty.
std::string WriteAudioFile(const std::string& path, const std::vector<float>& samples);

}  // namespace mirel::meters
