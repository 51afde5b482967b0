#include "channel/meters/meter_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "channel/level_reference.h"
#include "channel/meters/delay_meter.h"

namespace mirel::meters {
namespace {

using Json = nlohmann::ordered_json;

Json Number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return std::round(value * 1e4) / 1e4;
}

Json Number(const std::optional<double>& value) { return value ? Number(*value) : Json(nullptr); }

double SecondsOf(size_t samples) { return static_cast<double>(samples) / channel::kSampleRate_Hz; }

Json ToneJson(const ToneMeasurement& tone) {
  Json hits = {{"seconds", Number(tone.hits.seconds)},
               {"sizes_degree", Json::array()},
               {"counts", Json::array()}};
  for (const double size : tone.hits.sizes_degree) hits["sizes_degree"].push_back(Number(size));
  for (const PhaseHitCount& count : tone.hits.counts) {
    hits["counts"].push_back(
        {{"threshold_degree", count.threshold_degree}, {"count", count.count}});
  }
  const LevelOverTime& level = tone.level;
  Json levelHits = {
      {"sizes_dB", Json::array()}, {"durations_s", Json::array()}, {"counts", Json::array()}};
  for (const LevelHit& hit : level.hits) {
    levelHits["sizes_dB"].push_back(Number(hit.size_dB));
    levelHits["durations_s"].push_back(Number(hit.duration_s));
  }
  for (const LevelHitCount& count : level.counts) {
    levelHits["counts"].push_back({{"threshold_dB", count.threshold_dB}, {"count", count.count}});
  }
  const Json levelOverTime = {{"seconds", Number(level.seconds)},
                              {"lowest_change_dB", Number(level.lowest_dB)},
                              {"highest_change_dB", Number(level.highest_dB)},
                              {"drift_loss_rising_dB_per_s", Number(level.lossRising_dB_s)},
                              {"drift_loss_falling_dB_per_s", Number(level.lossFalling_dB_s)},
                              {"hits", levelHits}};
  Json harmonics = Json::array();
  for (const Harmonic& harmonic : tone.harmonics) {
    harmonics.push_back({{"order", harmonic.order},
                         {"frequency_Hz", Number(harmonic.frequency_Hz)},
                         {"level_dB", Number(harmonic.level_dB)}});
  }
  return {{"input_frequency_Hz", Number(tone.inputFrequency_Hz)},
          {"output_frequency_Hz", Number(tone.outputFrequency_Hz)},
          {"jitter_peak_to_peak_degree", Number(tone.jitterPeakToPeak_degree)},
          {"jitter_rms_degree", Number(tone.jitterRms_degree)},
          {"jitter_band_Hz", {kJitterBandLow_Hz, kJitterBandHigh_Hz}},
          {"phase_hits", hits},
          {"level_over_time", levelOverTime},
          {"harmonic_distortion_percent", Number(tone.harmonicDistortion_percent)},
          {"harmonics", harmonics}};
}

Json ImpulseJson(const ImpulseNoise& impulses) {
  Json counts = Json::array();
  for (const ImpulseCount& count : impulses.counts) {
    counts.push_back({{"threshold_dBm0", count.threshold_dBm0}, {"count", count.count}});
  }
  return {{"seconds", Number(impulses.seconds)},
          {"dead_time_ms", kImpulseDeadTime_s * 1000.0},
          {"largest_dBm0", Number(impulses.largest_dBm0)},
          {"counts", counts}};
}

// printf into a string, for the table's lines.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string Row(const char* name, const std::string& value) {
  return Format("%-22s%s\n", name, value.c_str());
}

std::string Optional(const std::optional<double>& value, const char* format) {
  return value ? Format(format, *value) : std::string("not measured");
}

std::string HitCounts(const PhaseHits& hits) {
  std::string text = Format("%zu in %.1f s; above", hits.sizes_degree.size(), hits.seconds);
  for (const PhaseHitCount& count : hits.counts) {
    text += Format(" %g°: %d", count.threshold_degree, count.count);
  }
  return text;
}

std::string LevelDrift(const LevelOverTime& level) {
  std::string text = Format("change %+.2f ... %+.2f dB", level.lowest_dB, level.highest_dB);
  if (!level.lossRising_dB_s && !level.lossFalling_dB_s) return text + ", no drift";
  return text + "; drift: loss rising " + Optional(level.lossRising_dB_s, "%.3f dB/s") +
         ", falling " + Optional(level.lossFalling_dB_s, "%.3f dB/s");
}

std::string LevelHits(const LevelOverTime& level) {
  std::string text = Format("%zu in %.1f s; above", level.hits.size(), level.seconds);
  for (const LevelHitCount& count : level.counts) {
    text += Format(" %g dB: %d", count.threshold_dB, count.count);
  }
  for (size_t i = 0; i < level.hits.size(); ++i) {
    const LevelHit& hit = level.hits[i];
    text += Format("%s %+.2f dB", i == 0 ? "; sizes" : ",", hit.size_dB);
    if (hit.duration_s) text += Format(" for %.3f s", *hit.duration_s);
  }
  return text;
}

std::string ImpulseCounts(const ImpulseNoise& impulses) {
  std::string text =
      Format("in %.1f s, largest %.1f dBm0; above", impulses.seconds, impulses.largest_dBm0);
  for (const ImpulseCount& count : impulses.counts) {
    text += Format(" %+g: %d", count.threshold_dBm0, count.count);
  }
  return text;
}

std::string Distortion(const ToneMeasurement& tone) {
  if (!tone.harmonicDistortion_percent) return "no harmonic in 300-3400 Hz";
  std::string text = Format("%.3f %%", *tone.harmonicDistortion_percent);
  for (const Harmonic& harmonic : tone.harmonics) {
    text += std::isfinite(harmonic.level_dB)
                ? Format(", H%d %.1f dB", harmonic.order, harmonic.level_dB)
                : Format(", H%d in the noise", harmonic.order);
  }
  return text;
}

}  // namespace

std::string ReportJson(const PairMeasurement& m) {
  Json sections = Json::array();
  for (const Section& section : m.sections) {
    sections.push_back({{"kind", SectionKindName(section.kind)},
                        {"start_s", Number(SecondsOf(section.start))},
                        {"seconds", Number(SecondsOf(section.length))}});
  }
  Json response = nullptr;
  if (!m.response.empty()) {
    response = {{"reference_Hz", kCentre_Hz}, {"points", Json::array()}};
    for (const ResponsePoint& point : m.response) {
      response["points"].push_back({{"frequency_Hz", point.frequency_Hz},
                                    {"attenuation_dB", Number(point.attenuation_dB)},
                                    {"group_delay_ms", Number(point.groupDelay_ms)}});
    }
  }
  Json noise = nullptr;
  if (m.noise) {
    noise = {{"measured_on", m.noiseWithTone ? "tone" : "silence"},
             {"unweighted_dBm0", Number(m.noise->unweighted_dBm0)},
             {"psophometric_dBm0p", Number(m.noise->psophometric_dBm0p)}};
  }
  const Json report = {
      {"sample_rate_Hz", channel::kSampleRate_Hz},
      {"synchronised", m.synchronised},
      {"sections", sections},
      {"input_level_dBm0", Number(m.inputLevel_dBm0)},
      {"output_level_dBm0", Number(m.outputLevel_dBm0)},
      {"level_change_dB", Number(m.levelChange_dB)},
      {"delay_ms", Number(m.delay_ms)},
      {"frequency_offset_Hz", Number(m.frequencyOffset_Hz)},
      {"snr_dB", m.tone ? Number(m.tone->snr_dB) : Json(nullptr)},
      {"tone", m.tone ? ToneJson(*m.tone) : Json(nullptr)},
      {"noise", noise},
      {"impulse_noise", m.impulses ? ImpulseJson(*m.impulses) : Json(nullptr)},
      {"response", response},
      {"notes", m.notes},
  };
  return report.dump(2) + "\n";
}

std::string ReportTable(const PairMeasurement& m) {
  std::string sections;
  for (const Section& section : m.sections) {
    sections +=
        Format("%s%s %.2f s from %.2f s", sections.empty() ? "" : ", ",
               SectionKindName(section.kind), SecondsOf(section.length), SecondsOf(section.start));
  }
  std::string text = Row("Sections", sections + (m.synchronised ? "" : " (no sync chirp)"));
  text += Row("Level", m.levelChange_dB
                           ? Format("IN %.2f dBm0, OUT %.2f dBm0, change %+.3f dB",
                                    *m.inputLevel_dBm0, *m.outputLevel_dBm0, *m.levelChange_dB)
                           : "not measured");
  text += Row("Delay", Optional(m.delay_ms, "%.3f ms at 1850 Hz"));
  text += Row("Frequency offset", Optional(m.frequencyOffset_Hz, "%+.4f Hz"));
  if (m.tone) {
    const ToneMeasurement& tone = *m.tone;
    text += Row("Tone",
                Format("%.3f Hz in, %.3f Hz out", tone.inputFrequency_Hz, tone.outputFrequency_Hz));
    text += Row("Signal to noise", Format("%.2f dB (tone notched out)", tone.snr_dB));
    text += Row("Phase jitter", tone.jitterPeakToPeak_degree
                                    ? Format("%.2f° peak-to-peak, %.2f° RMS in 4-300 Hz",
                                             *tone.jitterPeakToPeak_degree, *tone.jitterRms_degree)
                                    : std::string("not measured (under 1 s of tone)"));
    text += Row("Phase hits", HitCounts(tone.hits));
    text += Row("Level over time", LevelDrift(tone.level));
    text += Row("Level hits", LevelHits(tone.level));
    text += Row("Harmonic distortion", Distortion(tone));
  }
  if (m.noise) {
    text += Row("Noise", Format("%.2f dBm0 in 300-3400 Hz, %.2f dBm0p psophometric (%s)",
                                m.noise->unweighted_dBm0, m.noise->psophometric_dBm0p,
                                m.noiseWithTone ? "tone notched out" : "idle channel"));
  }
  if (m.impulses) text += Row("Impulse noise", ImpulseCounts(*m.impulses));
  if (!m.response.empty()) {
    text += "Attenuation and group delay (group delay relative to 1850 Hz)\n";
    text += "    Hz       dB       ms\n";
    for (const ResponsePoint& point : m.response) {
      text += Format("  %4.0f  %7.3f  %7.3f\n", point.frequency_Hz, point.attenuation_dB,
                     point.groupDelay_ms);
    }
  }
  for (const std::string& note : m.notes) text += "Not measured: " + note + "\n";
  return text;
}

}  // namespace mirel::meters
