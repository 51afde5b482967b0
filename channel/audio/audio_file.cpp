#include "channel/audio/audio_file.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>

namespace mirel::channel {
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

}  // namespace

AudioFile FloatWav(std::vector<float> samples, int rate) {
  return {.samples = std::move(samples),
          .rate = rate,
          .channels = 1,
          .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT};
}

AudioRead ReadAudioFile(const std::string& path, double maxSeconds) {
  AudioRead read;
  SF_INFO info{};
  const SoundFile file(path, SFM_READ, info);
  if (file.get() == nullptr) {
    read.error = path + ": " + file.Error();
    return read;
  }
  if (info.samplerate < kLowestRate_Hz || info.samplerate > kHighestRate_Hz) {
    read.error = path + ": a sample rate of " + std::to_string(info.samplerate) +
                 " Hz; it must lie within " + std::to_string(kLowestRate_Hz) + " ... " +
                 std::to_string(kHighestRate_Hz) + " Hz";
    return read;
  }
  if (info.channels <= 0) {
    read.error = path + ": no channel";
    return read;
  }
  AudioFile& audio = read.file;
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.format = info.format;
  const double limit = maxSeconds * info.samplerate;
  constexpr sf_count_t kFrames = 4096;
  const auto channels = static_cast<size_t>(info.channels);
  std::vector<float> block(static_cast<size_t>(kFrames) * channels);
  sf_count_t count = 0;
  while ((count = sf_readf_float(file.get(), block.data(), kFrames)) > 0) {
    for (sf_count_t frame = 0; frame < count; ++frame) {
      float sum = 0;
      for (size_t c = 0; c < channels; ++c) sum += block[static_cast<size_t>(frame) * channels + c];
      audio.samples.push_back(sum / static_cast<float>(channels));
    }
    if (static_cast<double>(audio.samples.size()) > limit) {
      read.error = path + ": longer than " + std::to_string(static_cast<long>(maxSeconds)) +
                   " s; at most that is taken";
      audio.samples.clear();
      return read;
    }
  }
  if (audio.samples.empty()) read.error = path + ": no samples";
  return read;
}

std::string WriteAudioFile(const std::string& path, const AudioFile& audio) {
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = audio.format;
  SoundFile file(path, SFM_WRITE, info);
  if (file.get() == nullptr) return path + ": " + file.Error();
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  std::vector<float> frames;
  frames.reserve(audio.samples.size() * static_cast<size_t>(audio.channels));
  for (const float sample : audio.samples) {
    frames.insert(frames.end(), static_cast<size_t>(audio.channels), sample);
  }
  const auto count = static_cast<sf_count_t>(audio.samples.size());
  if (sf_writef_float(file.get(), frames.data(), count) != count) {
    return path + ": " + file.Error();
  }
  return file.Close() ? std::string() : path + ": could not be written whole";
}

std::string Resample(std::vector<float>& samples, double fromRate_Hz, double toRate_Hz) {
  if (fromRate_Hz == toRate_Hz) return {};
  std::vector<float> resampled(static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) *
                                                             toRate_Hz / fromRate_Hz)) +
                               1);
  size_t made = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_error_t error =
      soxr_oneshot(fromRate_Hz, toRate_Hz, 1, samples.data(), samples.size(), nullptr,
                   resampled.data(), resampled.size(), &made, &io, &quality, nullptr);
  if (error != nullptr) return std::string("resampling failed: ") + error;
  resampled.resize(made);
  samples = std::move(resampled);
  return {};
}

}  // namespace mirel::channel
