#include "channel/meters/audio_file.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>

#include "channel/level_reference.h"

namespace mirel::meters {
namespace {

// Closes the file when it goes.
class SoundFile {
 public:
  SoundFile(const std::string& path, int mode, SF_INFO& info)
      : file_(sf_open(path.c_str(), mode, &info)) {}
  ~SoundFile() {
    if (file_ != nullptr) sf_close(file_);
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  SNDFILE* get() const { return file_; }
  std::string Error() const { return sf_strerror(file_); }
  // Closes it now (a written file gets its header then); false when that failed.
  bool Close() {
    const int result = sf_close(file_);
    file_ = nullptr;
    return result == 0;
  }

 private:
  SNDFILE* file_;
};

std::string Resample(std::vector<float>& samples, double fromRate_Hz) {
  const double ratio = channel::kSampleRate_Hz / fromRate_Hz;
  std::vector<float> resampled(
      static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) * ratio)) + 1);
  size_t used = 0;
  size_t made = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_error_t error =
      soxr_oneshot(fromRate_Hz, channel::kSampleRate_Hz, 1, samples.data(), samples.size(), &used,
                   resampled.data(), resampled.size(), &made, &io, &quality, nullptr);
  if (error != nullptr) return error;
  resampled.resize(made);
  samples = std::move(resampled);
  return {};
}

}  // namespace

AudioRead ReadAudioFile(const std::string& path) {
  AudioRead read;
  SF_INFO info{};
  const SoundFile file(path, SFM_READ, info);
  if (file.get() == nullptr) {
    read.error = path + ": " + file.Error();
    return read;
  }
  if (info.channels != 1) {
    read.error = path + ": " + std::to_string(info.channels) +
                 " channels; the meter reads a file of one channel";
    return read;
  }
  if (info.samplerate <= 0) {
    read.error = path + ": no sample rate";
    return read;
  }
  read.fileRate_Hz = info.samplerate;
  const auto limit = static_cast<size_t>(kMaxFileSeconds * info.samplerate);
  // The frame count in the header is not trusted: the file is read to its end.
  float block[4096];
  sf_count_t count = 0;
  while ((count = sf_readf_float(file.get(), block, 4096)) > 0) {
    read.samples.insert(read.samples.end(), block, block + count);
    if (read.samples.size() > limit) {
      read.error = path + ": longer than " + std::to_string(static_cast<int>(kMaxFileSeconds)) +
                   " s; the meter takes at most that";
      read.samples.clear();
      return read;
    }
  }
  if (read.samples.empty()) {
    read.error = path + ": no samples";
    return read;
  }
  if (info.samplerate != static_cast<int>(channel::kSampleRate_Hz)) {
    if (std::string error = Resample(read.samples, info.samplerate); !error.empty()) {
      read.error = path + ": resampling failed: " + error;
      read.samples.clear();
    }
  }
  return read;
}

std::string WriteAudioFile(const std::string& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(channel::kSampleRate_Hz);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SoundFile file(path, SFM_WRITE, info);
  if (file.get() == nullptr) return path + ": " + file.Error();
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_writef_float(file.get(), samples.data(), count) != count) {
    return path + ": " + file.Error();
  }
  return file.Close() ? std::string() : path + ": could not be written whole";
}

}  // namespace mirel::meters
