// Audio files for the channel's tools: WAV, FLAC and the other formats of libsndfile, read as one
// mono signal (the channels mixed) and written in a given format, and the conversion between
// sample rates (libsoxr, high quality, its delay compensated).
//
// Thread safety: free functions without shared state.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace mirel::channel {

struct AudioFile {
  std::vector<float> samples;  // mono, full scale +-1
  int rate = 0;
  int channels = 0;
  int format = 0;  // libsndfile's format code (container and sample encoding)
};

struct AudioRead {
  AudioFile file;
  std::string error;  // empty on success; else names the file and what is wrong
};

// A mono 32-bit float WAV file of the samples at the rate.
AudioFile FloatWav(std::vector<float> samples, int rate);

// Sample rates outside this range are refused: converting them would take memory out of all
// proportion to the file.
inline constexpr int kLowestRate_Hz = 1000;
inline constexpr int kHighestRate_Hz = 768000;

// Reads the file to its end (the frame count of its header is not trusted); a file longer than
// maxSeconds is refused, as is one without samples or at a rate outside the range above.
AudioRead ReadAudioFile(const std::string& path,
                        double maxSeconds = std::numeric_limits<double>::infinity());

// Writes the samples into every one of file.channels channels, in file.format at file.rate;
// samples beyond full scale are clipped where the format has a full scale. The error text, or
// empty.
std::string WriteAudioFile(const std::string& path, const AudioFile& file);

// The samples converted from one rate to the other (the same vector when the rates are equal);
// the error text, or empty.
std::string Resample(std::vector<float>& samples, double fromRate_Hz, double toRate_Hz);

}  // namespace mirel::channel
