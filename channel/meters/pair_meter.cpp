#include "channel/meters/pair_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

#include "channel/level_reference.h"
#include "channel/meters/delay_meter.h"
#include "channel/meters/fft.h"
#include "channel/meters/levels.h"
#include "channel/meters/test_signals.h"

namespace mirel::meters {
namespace {

constexpr double kRate_Hz = channel::kSampleRate_Hz;
constexpr size_t Milliseconds(size_t milliseconds) {
  return milliseconds * static_cast<size_t>(kRate_Hz) / 1000;
}

constexpr size_t kMinimumSamples = Milliseconds(500);
constexpr size_t kBlock = Milliseconds(10);
constexpr double kActiveLevel_dBm0 = -60.0;
// An output whose loudest 10 ms stay below this carries nothing at all.
constexpr double kSilentOutput_dBm0 = -110.0;
// Without a chirp the output's own active run is measured: blocks within 30 dB of its loudest.
constexpr double kOutputActiveRange = 1e-3;
constexpr size_t kSettle = Milliseconds(100);
constexpr size_t kSettleEnd = Milliseconds(50);
constexpr size_t kChirpMargin = Milliseconds(20);
constexpr size_t kMinimumBlock = Milliseconds(200);
constexpr auto kChirpLength = static_cast<size_t>(kChirpSeconds * kRate_Hz);
constexpr double kMaxLead = 1.0 * kRate_Hz;
constexpr double kMaxLag = 3.0 * kRate_Hz;
constexpr double kChirpPresent = 0.3;
constexpr double kToneShare = 0.9;
constexpr double kToneWidth_Hz = 10.0;
constexpr double kLineWidth_Hz = 3.0;

struct Range {
  size_t start;
  size_t length;
  size_t End() const { return start + length; }
};

struct Blocks {
  std::span<const double> input;
  std::span<const double> output;
};

std::span<const double> Slice(const std::vector<double>& samples, Range range) {
  return std::span<const double>(samples).subspan(range.start, range.length);
}

std::string Seconds(size_t samples) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(samples) / kRate_Hz);
  return text;
}

std::string CheckSamples(std::span<const float> samples, const char* name) {
  if (samples.size() < kMinimumSamples) {
    return std::string(name) + " holds " + Seconds(samples.size()) +
           " of signal; the meter needs at least 0.5 s";
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) {
      return std::string(name) + ": sample " + std::to_string(i) + " is not a finite number";
    }
  }
  return {};
}

double BlockMeanSquare(const std::vector<double>& samples, size_t start) {
  const size_t end = std::min(samples.size(), start + kBlock);
  double sum = 0.0;
  for (size_t i = start; i < end; ++i) sum += samples[i] * samples[i];
  return end > start ? sum / static_cast<double>(end - start) : 0.0;
}

double LoudestBlock(const std::vector<double>& samples) {
  double loudest = 0.0;
  for (size_t start = 0; start < samples.size(); start += kBlock) {
    loudest = std::max(loudest, BlockMeanSquare(samples, start));
  }
  return loudest;
}

// From the first to the last 10 ms block of [from, to) whose mean square exceeds the threshold.
std::optional<Range> ActiveRun(const std::vector<double>& samples, size_t from, size_t to,
                               double threshold) {
  std::optional<size_t> first;
  size_t end = from;
  for (size_t start = from; start < to; start += kBlock) {
    if (BlockMeanSquare(samples, start) <= threshold) continue;
    if (!first) first = start;
    end = std::min(to, start + kBlock);
  }
  if (!first) return std::nullopt;
  return Range{*first, end - *first};
}

double BandPower(const PowerSpectrum& spectrum, double low_Hz, double high_Hz) {
  double power = 0.0;
  for (size_t k = spectrum.Bin(low_Hz); k <= spectrum.Bin(high_Hz); ++k) power += spectrum.power[k];
  return power;
}

SectionKind Classify(std::span<const double> body) {
  const PowerSpectrum spectrum = MeasurePowerSpectrum(body);
  const double total = BandPower(spectrum, 20.0, kRate_Hz / 2 - 20.0);
  size_t peak = spectrum.Bin(20.0);
  for (size_t k = peak; k <= spectrum.Bin(kRate_Hz / 2 - 20.0); ++k) {
    if (spectrum.power[k] > spectrum.power[peak]) peak = k;
  }
  const double peak_Hz = spectrum.Frequency(peak);
  if (BandPower(spectrum, peak_Hz - kToneWidth_Hz, peak_Hz + kToneWidth_Hz) >= kToneShare * total) {
    return SectionKind::kTone;
  }
  double lines = 0.0;
  for (const double f : MultitoneFrequencies()) {
    lines += BandPower(spectrum, f - kLineWidth_Hz, f + kLineWidth_Hz);
  }
  return lines >= kToneShare * total ? SectionKind::kMultitone : SectionKind::kBroadband;
}

std::vector<Section> FindSections(const std::vector<double>& input,
                                  const std::vector<size_t>& chirps) {
  std::vector<Range> regions;
  if (chirps.empty()) regions.push_back({0, input.size()});
  for (size_t i = 0; i < chirps.size(); ++i) {
    const size_t start = std::min(input.size(), chirps[i] + kChirpLength);
    const size_t end = i + 1 < chirps.size() ? chirps[i + 1] : input.size();
    if (end > start) regions.push_back({start, end - start});
  }
  std::vector<Section> sections;
  for (const Range& region : regions) {
    const std::optional<Range> body =
        ActiveRun(input, region.start, region.End(), MeanSquare(kActiveLevel_dBm0));
    if (!body) {
      sections.push_back({SectionKind::kSilence, region.start, region.length});
    } else {
      sections.push_back({Classify(Slice(input, *body)), body->start, body->length});
    }
  }
  return sections;
}

// The part of a section that its meters use, in the input and in the output.
struct Alignment {
  std::optional<ptrdiff_t> lag;       // output sample = input sample + lag
  std::optional<Range> outputActive;  // where the output carries signal, for pairs without lag
};

Range MeasuredPart(const Section& section, size_t inputSize) {
  if (section.kind == SectionKind::kBroadband) {
    // The gaps around it are silent: the blocks take in all the path's response.
    const size_t start = section.start > kChirpMargin ? section.start - kChirpMargin : 0;
    return {start, std::min(inputSize, section.start + section.length + kChirpMargin) - start};
  }
  if (section.length <= kSettle + kSettleEnd) return {section.start, 0};
  return {section.start + kSettle, section.length - kSettle - kSettleEnd};
}

// The input's range and the output's range at the lag, both cut to where the other exists.
std::optional<std::pair<Range, Range>> Align(Range input, ptrdiff_t lag, size_t outputSize) {
  const auto start = static_cast<ptrdiff_t>(input.start);
  const ptrdiff_t from = std::max(start, -lag);
  const ptrdiff_t to = std::min(start + static_cast<ptrdiff_t>(input.length),
                                static_cast<ptrdiff_t>(outputSize) - lag);
  if (to <= from) return std::nullopt;
  const auto length = static_cast<size_t>(to - from);
  return std::pair{Range{static_cast<size_t>(from), length},
                   Range{static_cast<size_t>(from + lag), length}};
}

std::optional<Blocks> SectionBlocks(const Section& section, const std::vector<double>& input,
                                    const std::vector<double>& output, const Alignment& alignment) {
  const Range part = MeasuredPart(section, input.size());
  Range inputRange = part;
  Range outputRange{};
  if (alignment.lag) {
    const auto aligned = Align(part, *alignment.lag, output.size());
    if (!aligned) return std::nullopt;
    std::tie(inputRange, outputRange) = *aligned;
  } else if (alignment.outputActive) {
    Section active = section;
    active.start = alignment.outputActive->start;
    active.length = alignment.outputActive->length;
    outputRange = MeasuredPart(active, output.size());
  }
  if (inputRange.length < kMinimumBlock || outputRange.length < kMinimumBlock) return std::nullopt;
  return Blocks{Slice(input, inputRange), Slice(output, outputRange)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

const Section* FirstOf(const std::vector<Section>& sections, SectionKind kind) {
  for (const Section& section : sections) {
    if (section.kind == kind) return &section;
  }
  return nullptr;
}

// The chirps' delay at the band's centre, each measured on its own, their median.
std::optional<double> ChirpDelay(const std::vector<size_t>& chirps,
                                 const std::vector<double>& input,
                                 const std::vector<double>& output, ptrdiff_t lag) {
  std::vector<double> delays;
  for (const size_t chirp : chirps) {
    const size_t start = chirp > kChirpMargin ? chirp - kChirpMargin : 0;
    const Range part{start, kChirpLength + chirp - start + kChirpMargin};
    const auto aligned = Align(part, lag, output.size());
    if (!aligned || aligned->first.length < part.length) continue;
    if (const auto delay =
            CentreDelay(Slice(input, aligned->first), Slice(output, aligned->second))) {
      delays.push_back(*delay);
    }
  }
  if (delays.empty()) return std::nullopt;
  return Median(delays);
}

class PairMeter {
 public:
  PairMeter(std::span<const float> input, std::span<const float> output)
      : input_(input.begin(), input.end()), output_(output.begin(), output.end()) {}

  PairResult Measure();

 private:
  std::string FindLag();
  void RealignWithoutOffset();
  void MeasureToneSection();
  void MeasureResponseSection();
  void MeasureDelay();
  void MeasureNoiseSections();
  void MeasureBandLevels();
  const std::vector<double>& OutputWithoutOffset();

  std::vector<double> input_;
  std::vector<double> output_;
  std::vector<double> correctedOutput_;
  std::vector<size_t> chirps_;
  Alignment alignment_;
  PairMeasurement m_;
};

PairResult PairMeter::Measure() {
  if (LoudestBlock(input_) <= MeanSquare(kActiveLevel_dBm0)) {
    return {std::nullopt, "IN is silent: it holds no test signal"};
  }
  if (LoudestBlock(output_) <= MeanSquare(kSilentOutput_dBm0)) {
    return {std::nullopt, "OUT is silent: nothing came through the path"};
  }
  chirps_ = FindChirps(input_);
  m_.synchronised = !chirps_.empty();
  m_.sections = FindSections(input_, chirps_);
  if (std::string error = FindLag(); !error.empty()) return {std::nullopt, error};

  MeasureToneSection();
  RealignWithoutOffset();
  MeasureResponseSection();
  MeasureDelay();
  MeasureNoiseSections();
  if (!m_.levelChange_dB) MeasureBandLevels();
  if (!m_.levelChange_dB && !m_.delay_ms && m_.response.empty() && !m_.noise) {
    return {std::nullopt, "OUT holds none of the sections of IN (" + Seconds(output_.size()) +
                              " of OUT measured against " + Seconds(input_.size()) + " of IN)"};
  }
  if (!m_.delay_ms) {
    m_.notes.push_back(m_.synchronised || FirstOf(m_.sections, SectionKind::kBroadband)
                           ? "delay: the sections that show it are not in OUT"
                           : "delay: IN has no sync chirp and no broadband signal (a tone or "
                             "the multitone repeats itself)");
  }
  if (!m_.frequencyOffset_Hz) {
    m_.notes.push_back("frequency offset: IN has no tone or multitone that came through");
  }
  if (!m_.tone) {
    m_.notes.push_back(
        "signal-to-noise, phase jitter, phase hits, harmonic distortion: no tone came through");
  }
  if (m_.response.empty()) {
    m_.notes.push_back("attenuation and group delay: no multitone or sweep came through");
  }
  if (!m_.noise) m_.notes.push_back("noise: no silent section or tone came through");
  return {std::move(m_), {}};
}

std::string PairMeter::FindLag() {
  std::optional<double> lag;
  if (m_.synchronised) {
    lag = ChirpLag(chirps_, output_, kMaxLead, kMaxLag);
    // The output must hold one of the chirps where the lag puts it.
    double match = 0.0;
    for (const size_t chirp : chirps_) {
      const auto aligned =
          lag ? Align({chirp, kChirpLength}, std::lround(*lag), output_.size()) : std::nullopt;
      if (!aligned || aligned->first.length < kChirpLength) continue;
      match = std::max(
          match, EnvelopeMatch(Slice(input_, aligned->first), Slice(output_, aligned->second)));
    }
    if (match < kChirpPresent) {
      return "OUT does not hold the sync chirps of IN: is it the recording of this input?";
    }
  } else if (FirstOf(m_.sections, SectionKind::kBroadband)) {
    lag = CoarseLag(input_, output_, kMaxLead, kMaxLag);
  }
  if (lag) {
    alignment_.lag = std::lround(*lag);
  } else {
    alignment_.outputActive =
        ActiveRun(output_, 0, output_.size(), LoudestBlock(output_) * kOutputActiveRange);
  }
  return {};
}

// A frequency offset moves the chirps' correlation peak (by 0.08 ms per hertz); once the tone has
// told the offset, the chirps align the output without it.
void PairMeter::RealignWithoutOffset() {
  if (!m_.synchronised || !m_.frequencyOffset_Hz || *m_.frequencyOffset_Hz == 0.0) return;
  if (const auto lag = ChirpLag(chirps_, OutputWithoutOffset(), kMaxLead, kMaxLag)) {
    alignment_.lag = std::lround(*lag);
  }
}

const std::vector<double>& PairMeter::OutputWithoutOffset() {
  if (!m_.frequencyOffset_Hz || *m_.frequencyOffset_Hz == 0.0) return output_;
  if (correctedOutput_.empty()) correctedOutput_ = ShiftFrequency(output_, -*m_.frequencyOffset_Hz);
  return correctedOutput_;
}

void PairMeter::MeasureToneSection() {
  const Section* section = FirstOf(m_.sections, SectionKind::kTone);
  if (section == nullptr) return;
  const std::optional<Blocks> blocks = SectionBlocks(*section, input_, output_, alignment_);
  if (!blocks) return;
  m_.tone = MeasureTone(blocks->input, blocks->output);
  m_.frequencyOffset_Hz = m_.tone->frequencyOffset_Hz;
  m_.inputLevel_dBm0 = m_.tone->inputLevel_dBm0;
  m_.outputLevel_dBm0 = m_.tone->outputLevel_dBm0;
  m_.levelChange_dB = m_.tone->outputLevel_dBm0 - m_.tone->inputLevel_dBm0;
}

void PairMeter::MeasureResponseSection() {
  if (const Section* section = FirstOf(m_.sections, SectionKind::kMultitone)) {
    if (const auto blocks = SectionBlocks(*section, input_, output_, alignment_)) {
      if (!m_.frequencyOffset_Hz) m_.frequencyOffset_Hz = MultitoneOffset(blocks->output);
      m_.response = MeasureMultitoneResponse(blocks->input, blocks->output, *m_.frequencyOffset_Hz);
      if (alignment_.lag) {
        m_.delay_ms = static_cast<double>(*alignment_.lag) / kRate_Hz * 1000.0 +
                      GroupDelayAt(m_.response, kCentre_Hz);
      }
    }
  }
  if (m_.response.empty()) {
    if (const Section* section = FirstOf(m_.sections, SectionKind::kBroadband)) {
      if (const auto blocks = SectionBlocks(*section, input_, OutputWithoutOffset(), alignment_)) {
        m_.response = MeasureSweepResponse(blocks->input, blocks->output);
      }
    }
  }
  const double reference_ms = GroupDelayAt(m_.response, kCentre_Hz);
  for (ResponsePoint& point : m_.response) point.groupDelay_ms -= reference_ms;
}

void PairMeter::MeasureDelay() {
  if (m_.delay_ms || !alignment_.lag) return;
  std::optional<double> residual;
  if (m_.synchronised) {
    residual = ChirpDelay(chirps_, input_, OutputWithoutOffset(), *alignment_.lag);
  } else if (const Section* section = FirstOf(m_.sections, SectionKind::kBroadband)) {
    if (const auto blocks = SectionBlocks(*section, input_, OutputWithoutOffset(), alignment_)) {
      residual = CentreDelay(blocks->input, blocks->output);
    }
  }
  if (residual) {
    m_.delay_ms = (static_cast<double>(*alignment_.lag) / kRate_Hz + *residual) * 1000.0;
  }
}

void PairMeter::MeasureNoiseSections() {
  ImpulseNoise tally = NewImpulseTally();
  std::vector<double> impulseBand;
  for (const Section& section : m_.sections) {
    if (section.kind != SectionKind::kSilence || !alignment_.lag) continue;
    if (impulseBand.empty()) impulseBand = ImpulseBand(output_, std::nullopt);
    const auto blocks = SectionBlocks(section, input_, output_, alignment_);
    if (!blocks) continue;
    if (!m_.noise) m_.noise = MeasureNoise(MeasurePowerSpectrum(blocks->output), std::nullopt);
    if (const auto band = SectionBlocks(section, input_, impulseBand, alignment_)) {
      CountImpulses(band->output, tally);
    }
  }
  if (!m_.noise && m_.tone) {
    m_.noise = m_.tone->noise;
    m_.noiseWithTone = true;
    // The whole output through the notch, so that the block's edges make no clicks.
    const std::vector<double> notched = ImpulseBand(output_, m_.tone->outputFrequency_Hz);
    const Section* section = FirstOf(m_.sections, SectionKind::kTone);
    if (const auto blocks = SectionBlocks(*section, input_, notched, alignment_)) {
      CountImpulses(blocks->output, tally);
    }
  }
  if (tally.seconds > 0.0) m_.impulses = tally;
}

void PairMeter::MeasureBandLevels() {
  for (const Section& section : m_.sections) {
    if (section.kind == SectionKind::kSilence) continue;
    const auto blocks = SectionBlocks(section, input_, output_, alignment_);
    if (!blocks) continue;
    const double sent = BandPower(MeasurePowerSpectrum(blocks->input), 20.0, kRate_Hz / 2 - 20.0);
    const double received =
        BandPower(MeasurePowerSpectrum(blocks->output), 20.0, kRate_Hz / 2 - 20.0);
    if (!(sent > 0.0) || !(received > 0.0)) continue;
    m_.inputLevel_dBm0 = Level_dBm0(sent);
    m_.outputLevel_dBm0 = Level_dBm0(received);
    m_.levelChange_dB = *m_.outputLevel_dBm0 - *m_.inputLevel_dBm0;
    return;
  }
}

}  // namespace

const char* SectionKindName(SectionKind kind) {
  switch (kind) {
    case SectionKind::kSilence:
      return "silence";
    case SectionKind::kTone:
      return "tone";
    case SectionKind::kMultitone:
      return "multitone";
    case SectionKind::kBroadband:
      return "broadband";
  }
  return "?";
}

PairResult MeasurePair(std::span<const float> input, std::span<const float> output) {
  if (std::string error = CheckSamples(input, "IN"); !error.empty()) return {std::nullopt, error};
  if (std::string error = CheckSamples(output, "OUT"); !error.empty()) return {std::nullopt, error};
  return PairMeter(input, output).Measure();
}

}  // namespace mirel::meters
