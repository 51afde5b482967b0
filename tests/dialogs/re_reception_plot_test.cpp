#include "dialogs/re_reception_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/characteristic_file.h"
#include "commands/spline.h"
#include "commands/synthesis.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using test::WriteFileBytes;

// The demo's sample files of four sections, copied into the working folder: a sloped amplitude
// response (3.5 dB at 300 Hz, 0 at 1000 Hz, 4.2 dB at 3400 Hz) and group delay (2.8 ... 0.45 ms).
void CopySampleFiles() {
  for (const char* name : {"sip4.cma", "sip4.cmd"}) {
    std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / name, name);
  }
}

bool Within(const PlotSeries& series, PlotRange range) {
  return std::all_of(series.begin(), series.end(),
                     [&](PlotPoint p) { return p.y >= range.low && p.y <= range.high; });
}

class ReReceptionPlotTest : public testing::Test {
 protected:
  test::TempDir folder_;
};

TEST_F(ReReceptionPlotTest, ModuleSectionsAreNotedAndNoFileIsRead) {
  const struct {
    float FormFiltr_N;
    const char* note;
  } cases[] = {
      {4,
       "Используются собственные переприёмные участки модуля: СИП-60, 4.0 участков. Их "
       "характеристики задаёт модуль, программа передаёт ему только число участков."},
      {2.5f,
       "Используются собственные переприёмные участки модуля: СИП-60, 2.5 участков. Их "
       "характеристики задаёт модуль, программа передаёт ему только число участков."},
      {0, "Переприёмные участки выключены."},
  };
  for (const auto& c : cases) {
    const ReReceptionPlot plot = PlotReReception(c.FormFiltr_N, "missing.cma", "missing.cmd");
    EXPECT_EQ(plot.messages, std::vector<std::string>{c.note}) << c.FormFiltr_N;
    EXPECT_FALSE(plot.attenuation.has_value());
    EXPECT_FALSE(plot.groupDelay.has_value());
    EXPECT_TRUE(plot.taps.empty());
  }
}

struct FailureCase {
  const char* what;
  const char* amplitude;   // file content; nullptr: no such file
  const char* groupDelay;  // as amplitude
  std::vector<std::string> messages;
};

// A file the apply would refuse shows the apply's text (without the channel tag); the other file
// is still plotted, the taps are not.
TEST_F(ReReceptionPlotTest, UnusableFilesShowTheApplysFailureTexts) {
  const char* good = "! good\n300 1\n3400 2\n=\n";
  std::string tooMany;
  for (int i = 1; i <= kCharacteristicCapacity + 1; ++i) tooMany += std::to_string(i) + " 0\n";
  tooMany += "=\n";
  const FailureCase cases[] = {
      {"missing amplitude file",
       nullptr,
       good,
       {"АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт"}},
      {"group delay without its end line",
       good,
       "300 1\n3400 2\n",
       {"АВАРИЯ! Не верный формат файла характеристики ГВП переприёмных участков"}},
      {"amplitude file of 513 points",
       tooMany.c_str(),
       good,
       {"АВАРИЯ! Слишком длинный файл характеристики АЧХ переприёмных участков"}},
      {"amplitude file with a value that is not a number",
       "300 1\n1000 nan\n3400 2\n=\n",
       good,
       {"АВАРИЯ! Не верный формат файла характеристики АЧХ переприёмных участков"}},
      {"both, the group delay unordered",
       nullptr,
       "400 1\n300 1\n=\n",
       {"АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт",
        "АВАРИЯ! Частоты в файле характеристики ГВП переприёмных участков не упорядочены"}},
  };
  for (const FailureCase& c : cases) {
    std::filesystem::remove("a.cma");
    std::filesystem::remove("a.cmd");
    if (c.amplitude != nullptr) WriteFileBytes("a.cma", c.amplitude);
    if (c.groupDelay != nullptr) WriteFileBytes("a.cmd", c.groupDelay);
    const ReReceptionPlot plot = PlotReReception(-1, "a.cma", "a.cmd");
    EXPECT_EQ(plot.messages, c.messages) << c.what;
    EXPECT_EQ(plot.attenuation.has_value(), c.amplitude == good) << c.what;
    EXPECT_EQ(plot.groupDelay.has_value(), c.groupDelay == good) << c.what;
    EXPECT_TRUE(plot.taps.empty()) << c.what;
  }
}

// Names the settings record cannot hold are refused as the apply refuses them: empty names (the
// file box chosen with no file) and names of 40 characters.
TEST_F(ReReceptionPlotTest, NamesTheRecordCannotHoldCannotBeOpened) {
  const std::string longName = std::string(36, 'x') + ".cma";
  WriteFileBytes(longName, "300 1\n3400 2\n=\n");
  const ReReceptionPlot plot = PlotReReception(-1, longName, "");
  EXPECT_EQ(plot.messages,
            (std::vector<std::string>{
                "АВАРИЯ! Файл характеристики АЧХ переприёмных участков не может быть открыт",
                "АВАРИЯ! Файл характеристики ГВП переприёмных участков не может быть открыт"}));
}

TEST_F(ReReceptionPlotTest, ReadableFilesGivePointsSplineTapsAndTheirResponse) {
  CopySampleFiles();
  const ReReceptionPlot plot = PlotReReception(-1, "sip4.cma", "sip4.cmd");
  EXPECT_TRUE(plot.messages.empty());
  ASSERT_TRUE(plot.attenuation && plot.groupDelay);

  CharacteristicTable attenuation;
  CharacteristicTable groupDelay;
  ASSERT_EQ(ReadCharacteristicFile("sip4.cma", attenuation), kReadOk);
  ASSERT_EQ(ReadCharacteristicFile("sip4.cmd", groupDelay), kReadOk);
  for (const auto& [characteristic, table] :
       {std::pair{&*plot.attenuation, &attenuation}, std::pair{&*plot.groupDelay, &groupDelay}}) {
    ASSERT_EQ(characteristic->points.size(), static_cast<size_t>(table->count));
    for (int i = 0; i < table->count; ++i) {
      EXPECT_EQ(characteristic->points[i].x, table->frequency_Hz[i]);
      EXPECT_EQ(characteristic->points[i].y, table->value[i]);
    }
    // Every 10 Hz from 0 to 4000 Hz, through the points.
    ASSERT_EQ(characteristic->spline.size(), 401u);
    EXPECT_EQ(characteristic->spline.front().x, 0);
    EXPECT_EQ(characteristic->spline.back().x, 4000);
    EXPECT_NEAR(characteristic->spline[30].y, table->value[0], 1e-5);  // 300 Hz
    EXPECT_NEAR(characteristic->spline[340].y, table->value[table->count - 1], 1e-5);
    // Every 2 Hz: the ripple of the response, about 20 Hz long, shows.
    ASSERT_EQ(characteristic->synthesised.size(), 2001u);
    EXPECT_EQ(characteristic->synthesised[150].x, 300);
    // The range holds what is drawn in the band, not the taps' stray values at its edges.
    EXPECT_TRUE(Within(characteristic->points, characteristic->range));
    EXPECT_TRUE(Within(characteristic->spline, characteristic->range));
    EXPECT_FALSE(Within(characteristic->synthesised, characteristic->range));
    EXPECT_TRUE(Within(PlotSeries(characteristic->synthesised.begin() + 150,
                                  characteristic->synthesised.begin() + 1701),
                       characteristic->range));
  }

  const TapTable taps = SynthesiseTaps(attenuation, groupDelay);
  ASSERT_EQ(plot.taps.size(), static_cast<size_t>(kTapCapacity));
  for (int n = 0; n < kTapCapacity; ++n) {
    EXPECT_NEAR(plot.taps[n].x, -2 + 0.1 * n, 1e-6) << n;
    EXPECT_EQ(plot.taps[n].y, taps.taps[n]) << n;
  }
  EXPECT_TRUE(Within(plot.taps, plot.tapRange));
}

// Values near the ends of single precision overflow the spline and the synthesis; nothing that is
// not a finite number reaches a series or a range.
TEST_F(ReReceptionPlotTest, ValuesThatOverflowAreLeftOut) {
  WriteFileBytes("odd.cma", "300 3e38\n1000 1\n3400 -3e38\n=\n");
  WriteFileBytes("odd.cmd", "300 1\n3400 1\n=\n");
  const ReReceptionPlot plot = PlotReReception(-1, "odd.cma", "odd.cmd");
  ASSERT_TRUE(plot.attenuation && plot.groupDelay);
  EXPECT_EQ(plot.attenuation->points.size(), 3u);
  for (const PlotSeries* series :
       {&plot.attenuation->points, &plot.attenuation->spline, &plot.attenuation->synthesised,
        &plot.groupDelay->synthesised, &plot.taps}) {
    EXPECT_TRUE(std::all_of(series->begin(), series->end(),
                            [](PlotPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }));
  }
  for (PlotRange range : {plot.attenuation->range, plot.groupDelay->range, plot.tapRange}) {
    EXPECT_TRUE(std::isfinite(range.low) && std::isfinite(range.high) && range.low < range.high);
  }
}

// A file of one huge value still gives a range around it (the synthesis overflows, so that
// value is all there is to draw).
TEST_F(ReReceptionPlotTest, ASingleHugeValueGetsARangeAroundIt) {
  WriteFileBytes("huge.cma", "300 -1.655e35\n1000 -1.655e35\n=\n");
  WriteFileBytes("huge.cmd", "300 1\n3400 1\n=\n");
  const ReReceptionPlot plot = PlotReReception(-1, "huge.cma", "huge.cmd");
  ASSERT_TRUE(plot.attenuation);
  ASSERT_EQ(plot.attenuation->points.size(), 2u);
  const double value = plot.attenuation->points[0].y;
  const PlotRange range = plot.attenuation->range;
  EXPECT_LT(range.low, value);
  EXPECT_GT(range.high, value);
  EXPECT_TRUE(std::isfinite(range.low) && std::isfinite(range.high));
}

struct ToleranceCase {
  const char* what;
  const char* amplitudeFile;
  const char* groupDelayFile;
  double attenuation_dB;  // largest deviation at any frequency of the band
  double groupDelay_ms;
};

// What the taps give follows the chosen characteristic over 300 ... 3400 Hz. Two effects of the
// synthesis set the tolerance:
// - It sees the characteristic 10 Hz late (its grid point k holds the value at (k - 1) * 10 Hz):
//   the slope times 10 Hz, up to 0.2 dB for the sample file near 300 Hz.
// - Its 51 ms of taps cut off the tails of the response, chiefly of the step at 0 Hz where the
//   synthesised response is zero. That shows as a ripple about 20 Hz long: +-0.12 dB and
//   +-0.27 ms for a flat file, up to +-0.5 dB and +-0.75 ms just above 300 Hz for the sample
//   file, whose spline falls steeply below 300 Hz (to -4 dB at 0 Hz, a step of 10 dB).
// The ripple averages out over the band: the mean deviation stays within 0.05 dB and 0.02 ms, so
// an error that shifts the whole response (the 6 dB offset, the 2 ms before t = 0, a delay's
// sign or scale) fails also where it is smaller than the ripple.
TEST_F(ReReceptionPlotTest, TheTapsResponseFollowsTheCharacteristicOverTheBand) {
  WriteFileBytes("flat.cma", "! flat\n300 6\n3400 6\n=\n");
  WriteFileBytes("flat.cmd", "! none\n300 0\n3400 0\n=\n");
  WriteFileBytes("late.cma", "! flat\n300 10\n3400 10\n=\n");
  WriteFileBytes("late.cmd", "! constant delay\n300 1.5\n3400 1.5\n=\n");
  CopySampleFiles();
  const ToleranceCase cases[] = {
      {"flat, no delay", "flat.cma", "flat.cmd", 0.15, 0.3},
      {"flat, 1.5 ms", "late.cma", "late.cmd", 0.15, 0.3},
      {"four sections", "sip4.cma", "sip4.cmd", 0.5, 0.8},
  };
  for (const ToleranceCase& c : cases) {
    const ReReceptionPlot plot = PlotReReception(-1, c.amplitudeFile, c.groupDelayFile);
    ASSERT_TRUE(plot.attenuation && plot.groupDelay) << c.what;
    for (const auto& [characteristic, tolerance, meanTolerance] :
         {std::tuple{&*plot.attenuation, c.attenuation_dB, 0.05},
          std::tuple{&*plot.groupDelay, c.groupDelay_ms, 0.02}}) {
      std::vector<float> xs;
      std::vector<float> ys;
      for (PlotPoint p : characteristic->points) {
        xs.push_back(static_cast<float>(p.x));
        ys.push_back(static_cast<float>(p.y));
      }
      const CubicSpline chosen(xs.data(), ys.data(), static_cast<int>(xs.size()));
      double largest = 0;
      double sum = 0;
      int count = 0;
      for (PlotPoint p : characteristic->synthesised) {
        if (p.x < 300 || p.x > 3400) continue;
        const double deviation = p.y - chosen(static_cast<float>(p.x));
        largest = std::max(largest, std::abs(deviation));
        sum += deviation;
        ++count;
      }
      EXPECT_EQ(count, 1551) << c.what;
      EXPECT_LE(largest, tolerance) << c.what;
      EXPECT_LE(std::abs(sum / count), meanTolerance) << c.what;
    }
  }
}

}  // namespace
}  // namespace mirel
