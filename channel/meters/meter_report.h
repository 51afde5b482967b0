// What pelta-meter prints of a measurement: a table for people, or JSON for scripts.
//
// JSON: one object; a value that was not measured (or is not a finite number) is null.
//   sample_rate_Hz            10000
//   synchronised              the input's sync chirps were found
//   sections                  [{kind: silence|tone|multitone|broadband, start_s, seconds}]
//   input_level_dBm0, output_level_dBm0, level_change_dB (output less input)
//   delay_ms                  at 1850 Hz
//   frequency_offset_Hz       output less input
//   snr_dB                    the tone over the noise with the tone notched out
//   tone                      {input_frequency_Hz, output_frequency_Hz,
//                              jitter_peak_to_peak_degree, jitter_rms_degree, jitter_band_Hz,
//                              phase_hits: {seconds, sizes_degree, counts: [{threshold_degree,
//                              count}]},
//                              level_over_time: {seconds, lowest_change_dB, highest_change_dB,
//                              drift_loss_rising_dB_per_s, drift_loss_falling_dB_per_s,
//                              hits: {sizes_dB, durations_s, counts: [{threshold_dB, count}]}},
//                              harmonic_distortion_percent,
//                              harmonics: [{order, frequency_Hz, level_dB}]} or null
//   noise                     {measured_on: silence|tone, unweighted_dBm0, psophometric_dBm0p}
//   impulse_noise             {seconds, dead_time_ms, largest_dBm0,
//                              counts: [{threshold_dBm0, count}]} or null
//   response                  {reference_Hz: 1850, points: [{frequency_Hz, attenuation_dB,
//                              group_delay_ms (relative to reference_Hz)}]} or null
//   notes                     what was not measured and why
// Values are rounded to 4 decimals.
#pragma once

#include <string>

#include "channel/meters/pair_meter.h"

namespace mirel::meters {

std::string ReportTable(const PairMeasurement& measurement);
std::string ReportJson(const PairMeasurement& measurement);

}  // namespace mirel::meters
