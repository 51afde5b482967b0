// Audio files for the channel tools: WAV, FLAC and the other formats of libsndfile, read as one
// mono signal (the channels mixed) and written in a given format; and the conversion between
// sample rates (libsoxr, high quality, its delay compensated).
//
// Thread safety: free functions without shared state.
#pragma once

#include <string>
#include <vector>

namespace mirel::channel {

struct AudioFile {
  std::vector<float> samples;  // mono, full scale +-1
  int rate = 0;
  int channels = 0;
  int format = 0;  // libsndfile's format code (container and sample encoding)
};

// False with the reason in error.
bool ReadAudioFile(const std::string& path, AudioFile& file, std::string& error);
// Writes samples into every one of file.channels channels, in file.format at file.rate; samples
// beyond full scale are clipped.
bool WriteAudioFile(const std::string& path, const AudioFile& file, std::string& error);

std::vector<float> Resample(const std::vector<float>& samples, double fromRate, double toRate);

}  // namespace mirel::channel
