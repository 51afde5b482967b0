// One description per numeric parameter of a channel, shared by the configuration checks, the
// module commands and the numeric fields of the dialogs, so that each limit is written once.
//
// A row names the record field, then three ranges, both ends included:
//   file     what the configuration check accepts;
//   command  what the command clamps the value to before it quantises it;
//   dialog   what the dialog's numeric field keeps a typed value or an arrow step within;
// then the step of the dialog's arrows, the decimals the dialog shows and the dialog's unit label;
// and on its second line the parameter's names: its key in the configuration section (also the
// name of its dialog field), the caption of its dialog field and its remote header (below
// CHANnel<n>:). kNoClamp marks a bound that is not enforced there.
#pragma once

#include <cstdint>
#include <limits>

#include "commands/channel_settings.h"
#include "commands/quantise.h"

namespace mirel {

struct Range {
  float low;
  float high;

  // low <= value <= high; a value that is not a number fails.
  constexpr bool Contains(float value) const { return value >= low && value <= high; }
  // Above high becomes high, below low becomes low; a NaN passes unchanged.
  constexpr float Clamp(float value) const {
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
  }
};

inline constexpr float kNoClamp = std::numeric_limits<float>::infinity();

template <typename Value>
struct ParameterOf {
  Value ChannelSettings::*field;
  Range file;
  Range command;
  Range dialog;
  float step;
  int decimals;
  const char* unit;
  const char* key;
  const char* caption;
  const char* header;
};
using Parameter = ParameterOf<float>;
using CodeParameter = ParameterOf<int16_t>;

// The FormFiltr_N of re-reception sections given by the characteristic files.
inline constexpr float kSectionFilesInUse = -1;

// Feed voltages strictly between -10 and 10 V do not exist; 0 V switches the feed off.
inline constexpr float kFeedGap_V = 10;

namespace parameters {

using Cs = ChannelSettings;

inline constexpr Range kNone = {-kNoClamp, kNoClamp};
inline constexpr Range kTimes_s = {0, 99999};
inline constexpr Range kCommandTimes_s = {0, kMaxTime_s};
inline constexpr Range kDelay_s = {0.016f, 1.015f};
inline constexpr Range kSignalTimes_s = {0.1f, 1000};
// The command raises a period to its burst; only the upper bound is a clamp.
inline constexpr Range kSignalPeriods_s = {-kNoClamp, 1000};

// clang-format off
// Impairments of the voice-frequency channel. A negative FormFiltr_N selects the characteristic
// files; the command clamps only counts of 0 and more.
//                                            field                  file             command            dialog          step     dec unit
//                                            key                   caption                                            header
inline constexpr Parameter kAttValue_dB      {&Cs::AttValue_dB,      {-6, 60},        {-6, 60},          {-6, 60},       0.1f,    1, " дБ",
                                              "AttValue_dB",        "Установленное значение",                          "IMPairments:ATTenuation[:LEVel]"};
inline constexpr Parameter kAttHit_dB        {&Cs::AttHit_dB,        {0, 60},         {0, 60},           {0, 60},        0.1f,    1, " дБ",
                                              "AttHit_dB",          "Величина скачка",                                 "IMPairments:ATTenuation:HIT[:LEVel]"};
inline constexpr Parameter kAttHit_1_s       {&Cs::AttHit_1_s,       kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "AttHit_1_s",         "Длительность скачка",                             "IMPairments:ATTenuation:HIT:DURation"};
inline constexpr Parameter kAttHit_2_s       {&Cs::AttHit_2_s,       kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "AttHit_2_s",         "Период скачка",                                   "IMPairments:ATTenuation:HIT:PERiod"};
inline constexpr Parameter kAttLinLim_dB     {&Cs::AttLinLim_dB,     {0, 12},         {0, 12},           {0, 12},        0.1f,    1, " дБ",
                                              "AttLinLim_dB",       "Пределы лин. изменения",                          "IMPairments:ATTenuation:DRIFt[:LIMit]"};
inline constexpr Parameter kAttLinPlus_dB_s  {&Cs::AttLinPlus_dB_s,  {0, 2000},       {0, 2000},         {0, 2000},      0.001f,  3, " дБ/с",
                                              "AttLinPlus_dB_s",    "Скорость увеличения",                             "IMPairments:ATTenuation:DRIFt:RISE"};
inline constexpr Parameter kAttLinMinus_dB_s {&Cs::AttLinMinus_dB_s, {0, 2000},       {0, 2000},         {0, 2000},      0.001f,  3, " дБ/с",
                                              "AttLinMinus_dB_s",   "Скорость уменьшения",                             "IMPairments:ATTenuation:DRIFt:FALL"};
inline constexpr Parameter kNoise_2_dBm      {&Cs::Noise_2_dBm,      {-67, 0},        {-67, 0},          {-67, 0},       0.1f,    1, " дБм",
                                              "Noise_2_dBm",        "Нормальный уровень",                              "IMPairments:NOISe[:LEVel]"};
inline constexpr Parameter kNoise_1_dBm      {&Cs::Noise_1_dBm,      {-67, 0},        {-67, 0},          {-67, 0},       0.1f,    1, " дБм",
                                              "Noise_1_dBm",        "Уровень всплеска",                                "IMPairments:NOISe:BURSt[:LEVel]"};
inline constexpr Parameter kNoise_1_s        {&Cs::Noise_1_s,        kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Noise_1_s",          "Длительность всплеска",                           "IMPairments:NOISe:BURSt:DURation"};
inline constexpr Parameter kNoise_2_s        {&Cs::Noise_2_s,        kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Noise_2_s",          "Период всплесков",                                "IMPairments:NOISe:BURSt:PERiod"};
inline constexpr Parameter kHarm_2_dBm       {&Cs::Harm_2_dBm,       {-60, 0},        {-60, 0},          {-60, 0},       0.1f,    1, " дБм",
                                              "Harm_2_dBm",         "Нормальный уровень",                              "IMPairments:HARMonic[:LEVel]"};
inline constexpr Parameter kHarm_Hz          {&Cs::Harm_Hz,          {40, 4000},      {40, 4000},        {40, 4000},     0.1f,    1, " Гц",
                                              "Harm_Hz",            "Частота",                                         "IMPairments:HARMonic:FREQuency"};
inline constexpr Parameter kHarm_1_dBm       {&Cs::Harm_1_dBm,       {-60, 0},        {-60, 0},          {-60, 0},       0.1f,    1, " дБм",
                                              "Harm_1_dBm",         "Уровень всплеска",                                "IMPairments:HARMonic:BURSt[:LEVel]"};
inline constexpr Parameter kHarm_1_s         {&Cs::Harm_1_s,         kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Harm_1_s",           "Длительность всплеска",                           "IMPairments:HARMonic:BURSt:DURation"};
inline constexpr Parameter kHarm_2_s         {&Cs::Harm_2_s,         kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Harm_2_s",           "Период всплесков",                                "IMPairments:HARMonic:BURSt:PERiod"};
inline constexpr Parameter kPulse_2_dBm      {&Cs::Pulse_2_dBm,      {-40, 6},        {-40, 6},          {-40, 6},       0.1f,    1, " дБм",
                                              "Pulse_2_dBm",        "Нормальный уровень",                              "IMPairments:PULSe[:LEVel]"};
inline constexpr Parameter kPulse_Hz         {&Cs::Pulse_Hz,         {0, 1000},       {-kNoClamp, 1000}, {0, 1000},      0.1f,    1, " Гц",
                                              "Pulse_Hz",           "Частота следования",                              "IMPairments:PULSe:FREQuency"};
inline constexpr Parameter kPulse_1_dBm      {&Cs::Pulse_1_dBm,      {-40, 6},        {-40, 6},          {-40, 6},       0.1f,    1, " дБм",
                                              "Pulse_1_dBm",        "Уровень всплеска",                                "IMPairments:PULSe:BURSt[:LEVel]"};
inline constexpr Parameter kPulse_1_s        {&Cs::Pulse_1_s,        kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Pulse_1_s",          "Длительность всплеска",                           "IMPairments:PULSe:BURSt:DURation"};
inline constexpr Parameter kPulse_2_s        {&Cs::Pulse_2_s,        kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "Pulse_2_s",          "Период всплесков",                                "IMPairments:PULSe:BURSt:PERiod"};
inline constexpr Parameter kJitter_degree    {&Cs::Jitter_degree,    {0, 45},         {0, 45},           {0, 45},        0.1f,    1, " град.",
                                              "Jitter_degree",      "Установленное значение",                          "IMPairments:JITTer[:AMPLitude]"};
inline constexpr Parameter kJitter_Hz        {&Cs::Jitter_Hz,        {0, 300},        {0, 300},          {0, 300},       0.1f,    1, " Гц",
                                              "Jitter_Hz",          "Частота дрожания",                                "IMPairments:JITTer:FREQuency"};
inline constexpr Parameter kPhHit_degree     {&Cs::PhHit_degree,     {-45, 45},       {-45, 45},         {-45, 45},      0.1f,    1, " град.",
                                              "PhHit_degree",       "Установленное значение",                          "IMPairments:PHASe:HIT[:AMPLitude]"};
inline constexpr Parameter kPhHit_s          {&Cs::PhHit_s,          kTimes_s,        kCommandTimes_s,   kTimes_s,       0.001f,  3, " с",
                                              "PhHit_s",            "Период следования",                               "IMPairments:PHASe:HIT:PERiod"};
inline constexpr Parameter kdF_Hz            {&Cs::dF_Hz,            {-4000, 4000},   {-5000, 5000},     {-4000, 4000},  0.1f,    1, " Гц",
                                              "dF_Hz",              "Установленное значение",                          "IMPairments:FREQuency:OFFSet"};
inline constexpr Parameter kNonLin_percent   {&Cs::NonLin_percent,   {0, 5},          {0, 5},            {0, 5},         0.1f,    1, " %",
                                              "NonLin_percent",     "Установленное значение",                          "IMPairments:NONLinear"};
inline constexpr Parameter kFormFiltr_N      {&Cs::FormFiltr_N,      {-kNoClamp, 12}, {0, 12},           {0, 12},        0.5f,    1, "",
                                              "FormFiltr_N",        "Количество участков",                             "IMPairments:SECTions[:COUNt]"};
inline constexpr Parameter kSimDelay_s       {&Cs::SimDelay_s,       kDelay_s,        kDelay_s,          kDelay_s,       0.0001f, 4, " с",
                                              "SimDelay_s",         "Установленное значение",                          "IMPairments:DELay"};

// Attenuators and subscriber line. The line length is one of kLineLengths_km, whose ends the
// command's table takes as its limits; its dialog offers them as items, under its caption.
inline constexpr Parameter kInAttValue_dB    {&Cs::InAttValue_dB,    {-7.5f, 15},     {-7.5f, 15},       {-7.5f, 15},    1.5f,    1, "дБ",
                                              "InAttValue_dB",      "Затухание предудлинителя У1 полуплеча канала ТЧ", "ATTenuator:INPut"};
inline constexpr Parameter kOutAttValue_dB   {&Cs::OutAttValue_dB,   {-6, 60},        {-6, 60},          {-6, 60},       0.1f,    1, "дБ",
                                              "OutAttValue_dB",     "Затухание постудлинителя У2 полуплеча канала ТЧ", "ATTenuator:OUTPut"};
inline constexpr Parameter kLine_km          {&Cs::Line_km,          {0, 16},         kNone,             {0, 16},        0,       1, "км",
                                              "Line_km",            "Длина абонентской линии",                         "LINE[:LENGth]"};

// Hybrid.
inline constexpr CodeParameter kReflect_Code {&Cs::Reflect_Code,     {0, 127},        {0, 127},          {0, 127},       1,       0, "",
                                              "Reflect_Code",       "Код затухания обратного перехода дифсистемы",     "HYBRid[:CODE]"};

// Telephone station. The ringing frequency, its harmonic content and the feed voltage are limited
// by the ends of the commands' conversion tables; the harmonic content takes only the points of
// kRingHarmonics_percent, and the feed voltage leaves out the gap of kFeedGap_V (the file accepts
// 0 in it).
inline constexpr Parameter kRing_Hz          {&Cs::Ring_Hz,          {20, 50},        kNone,             {20, 50},       1,       1, "Гц",
                                              "Ring_Hz",            "Частота звонка",                                  "STATion:RING:FREQuency"};
inline constexpr Parameter kRing_percent     {&Cs::Ring_percent,     {2, 6},          kNone,             {2, 6},         0,       1, "%",
                                              "Ring_percent",       "Коэффициент гармоник",                            "STATion:RING:HARMonics"};
inline constexpr Parameter kRing_1_s         {&Cs::Ring_1_s,         kSignalTimes_s,  kSignalTimes_s,    kSignalTimes_s, 0.05f,   2, "с",
                                              "Ring_1_s",           "Длительность звонка",                             "STATion:RING:DURation"};
inline constexpr Parameter kRing_2_s         {&Cs::Ring_2_s,         kSignalTimes_s,  kSignalPeriods_s,  kSignalTimes_s, 0.05f,   2, "с",
                                              "Ring_2_s",           "Период следования звонков",                       "STATion:RING:PERiod"};
inline constexpr Parameter kDC_V             {&Cs::DC_V,             {-80, 80},       kNone,             {-80, 80},      0.1f,    1, "В",
                                              "DC_V",               "Величина напряжения",                             "STATion:FEED[:VOLTage]"};
inline constexpr Parameter kDial_Hz          {&Cs::Dial_Hz,          {50, 1000},      {50, 1000},        {50, 1000},     0.1f,    1, "Гц",
                                              "Dial_Hz",            "Частота сигнала",                                 "STATion:DIAL:FREQuency"};
inline constexpr Parameter kDial_dBm         {&Cs::Dial_dBm,         {-60, 0},        {-60, 0},          {-60, 0},       0.1f,    1, "дБм",
                                              "Dial_dBm",           "Уровень сигнала",                                 "STATion:DIAL:LEVel"};
inline constexpr Parameter kDial_percent     {&Cs::Dial_percent,     {0, 10},         {0, 10},           {0, 10},        0.1f,    1, "%",
                                              "Dial_percent",       "Коэффициент гармоник",                            "STATion:DIAL:HARMonics"};
inline constexpr Parameter kStan_Hz          {&Cs::Stan_Hz,          {50, 1000},      {50, 1000},        {50, 1000},     0.1f,    1, "Гц",
                                              "Stan_Hz",            "Частота сигнала",                                 "STATion:ANSWer:FREQuency"};
inline constexpr Parameter kStan_dBm         {&Cs::Stan_dBm,         {-60, 0},        {-60, 0},          {-60, 0},       0.1f,    1, "дБм",
                                              "Stan_dBm",           "Уровень сигнала",                                 "STATion:ANSWer:LEVel"};
inline constexpr Parameter kStan_percent     {&Cs::Stan_percent,     {0, 10},         {0, 10},           {0, 10},        0.1f,    1, "%",
                                              "Stan_percent",       "Коэффициент гармоник",                            "STATion:ANSWer:HARMonics"};
inline constexpr Parameter kStan_s           {&Cs::Stan_s,           kSignalTimes_s,  kSignalTimes_s,    kSignalTimes_s, 0.05f,   2, "с",
                                              "Stan_s",             "Максимальное время выдачи",                       "STATion:ANSWer:DURation"};
inline constexpr Parameter kBUSY_Hz          {&Cs::BUSY_Hz,          {50, 1000},      {50, 1000},        {50, 1000},     0.1f,    1, "Гц",
                                              "BUSY_Hz",            "Частота сигнала",                                 "STATion:BUSY:FREQuency"};
inline constexpr Parameter kBUSY_dBm         {&Cs::BUSY_dBm,         {-60, 0},        {-60, 0},          {-60, 0},       0.1f,    1, "дБм",
                                              "BUSY_dBm",           "Уровень сигнала",                                 "STATion:BUSY:LEVel"};
inline constexpr Parameter kBUSY_percent     {&Cs::BUSY_percent,     {0, 10},         {0, 10},           {0, 10},        0.1f,    1, "%",
                                              "BUSY_percent",       "Коэффициент гармоник",                            "STATion:BUSY:HARMonics"};
inline constexpr Parameter kBUSY_1_s         {&Cs::BUSY_1_s,         kSignalTimes_s,  kSignalTimes_s,    kSignalTimes_s, 0.05f,   2, "с",
                                              "BUSY_1_s",           "Длительность гудка",                              "STATion:BUSY:DURation"};
inline constexpr Parameter kBUSY_2_s         {&Cs::BUSY_2_s,         kSignalTimes_s,  kSignalPeriods_s,  kSignalTimes_s, 0.05f,   2, "с",
                                              "BUSY_2_s",           "Период следования гудков",                        "STATion:BUSY:PERiod"};
// clang-format on

}  // namespace parameters
}  // namespace mirel
