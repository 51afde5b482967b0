#include "audio_file.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>

namespace mirel::channel {

bool ReadAudioFile(const std::string& path, AudioFile& file, std::string& error) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
  if (sound == nullptr) {
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t read = sf_readf_float(sound, frames.data(), info.frames);
  sf_close(sound);
  file.rate = info.samplerate;
  file.channels = info.channels;
  file.format = info.format;
  file.samples.assign(static_cast<size_t>(read), 0.0f);
  for (size_t frame = 0; frame < file.samples.size(); ++frame) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) {
      sum += frames[frame * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
    }
    file.samples[frame] = sum / static_cast<float>(info.channels);
  }
  return true;
}

bool WriteAudioFile(const std::string& path, const AudioFile& file, std::string& error) {
  SF_INFO info{};
  info.samplerate = file.rate;
  info.channels = file.channels;
  info.format = file.format;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) {
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  std::vector<float> frames;
  frames.reserve(file.samples.size() * static_cast<size_t>(file.channels));
  for (const float sample : file.samples)
    frames.insert(frames.end(), static_cast<size_t>(file.channels), sample);
  const auto count = static_cast<sf_count_t>(file.samples.size());
  const bool written = sf_writef_float(sound, frames.data(), count) == count;
  if (!written) error = path + ": " + sf_strerror(sound);
  return sf_close(sound) == 0 && written;
}

std::vector<float> Resample(const std::vector<float>& samples, double fromRate, double toRate) {
  if (fromRate == toRate) return samples;
  std::vector<float> out(
      static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) * toRate / fromRate)));
  size_t done = 0;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_oneshot(fromRate, toRate, 1, samples.data(), samples.size(), nullptr, out.data(), out.size(),
               &done, nullptr, &quality, nullptr);
  out.resize(done);
  return out;
}

}  // namespace mirel::channel
