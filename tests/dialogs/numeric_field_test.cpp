// The numeric field and its variants, driven as the operator drives them: typing, leaving the box
// and the arrows, with the value in WorkSettings, the box's text and the beeps after each case.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <type_traits>
#include <variant>

#include "dialog_rig.h"
#include "dialogs/hybrid_dialog.h"
#include "dialogs/impairment_dialog.h"
#include "dialogs/rest_dialog.h"
#include "dialogs/station_dialog.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;
using Member = std::variant<float Cs::*, int16_t Cs::*>;

enum class Kind { kImpairment, kRest, kStation, kHybrid };

// Actions on the case's own field.
DialogAction Type(std::string text) { return Act::Type("", std::move(text)); }
const DialogAction kLeave = Act::Leave("");
const DialogAction kUp = Act::Up("");
const DialogAction kDown = Act::Down("");

struct FieldCase {
  const char* name;
  Kind dialog;
  const char* field;
  Member member;
  float initial;
  std::vector<DialogAction> actions;
  float value;
  const char* text;
  int beeps;
};

std::ostream& operator<<(std::ostream& out, const FieldCase& c) { return out << c.name; }

const FieldCase kCases[] = {
    // The plain field, in the impairment dialog.
    {"TypedAboveRangeBeepsAndKeepsTheText",
     Kind::kImpairment,
     "AttValue_dB",
     &Cs::AttValue_dB,
     0,
     {Type("70")},
     60,
     "70",
     1},
    {"LeavingShowsTheLimitedValue",
     Kind::kImpairment,
     "AttValue_dB",
     &Cs::AttValue_dB,
     0,
     {Type("70"), kLeave},
     60,
     "60.0",
     1},
    {"TypedWithinRange",
     Kind::kImpairment,
     "AttValue_dB",
     &Cs::AttValue_dB,
     0,
     {Type("-5.5")},
     -5.5f,
     "-5.5",
     0},
    {"DecimalCommaReadsAsThePoint",
     Kind::kImpairment,
     "AttValue_dB",
     &Cs::AttValue_dB,
     0,
     {Type("12,5"), kLeave},
     12.5f,
     "12.5",
     0},
    {"TextAfterTheNumberIsIgnored",
     Kind::kImpairment,
     "Jitter_Hz",
     &Cs::Jitter_Hz,
     0,
     {Type("25 Гц")},
     25,
     "25 Гц",
     0},
    {"NotANumberReadsAsZero",
     Kind::kImpairment,
     "AttHit_dB",
     &Cs::AttHit_dB,
     5,
     {Type("abc")},
     0,
     "abc",
     0},
    {"EmptyTextReadsAsZero",
     Kind::kImpairment,
     "Noise_1_s",
     &Cs::Noise_1_s,
     5,
     {Type("")},
     0,
     "",
     0},
    {"NotANumberGivesTheNearerBound",
     Kind::kImpairment,
     "Harm_Hz",
     &Cs::Harm_Hz,
     100,
     {Type("x")},
     40,
     "x",
     1},
    {"TypedBelowRange",
     Kind::kImpairment,
     "Noise_2_dBm",
     &Cs::Noise_2_dBm,
     0,
     {Type("-70")},
     -67,
     "-70",
     1},
    {"OverflowingNumberGivesTheBound",
     Kind::kImpairment,
     "PhHit_s",
     &Cs::PhHit_s,
     0,
     {Type("1e99")},
     99999,
     "1e99",
     1},
    {"ActivationShowsTheFormat",
     Kind::kImpairment,
     "AttHit_1_s",
     &Cs::AttHit_1_s,
     1.5f,
     {},
     1.5f,
     "1.500",
     0},
    {"UpAtTheTopBeepsAndStays",
     Kind::kImpairment,
     "SimDelay_s",
     &Cs::SimDelay_s,
     1.015f,
     {kUp},
     1.015f,
     "1.0150",
     1},
    {"DownAtTheBottomBeepsAndStays",
     Kind::kImpairment,
     "SimDelay_s",
     &Cs::SimDelay_s,
     0.016f,
     {kDown},
     0.016f,
     "0.0160",
     1},
    {"ArrowsAccumulateInSinglePrecision",
     Kind::kImpairment,
     "AttHit_dB",
     &Cs::AttHit_dB,
     0,
     {kUp, kUp, kUp},
     0.1f + 0.1f + 0.1f,
     "0.3",
     0},
    {"DownArrow",
     Kind::kImpairment,
     "Pulse_Hz",
     &Cs::Pulse_Hz,
     1000,
     {kDown},
     1000 - 0.1f,
     "999.9",
     0},
    {"ArrowFromATypedValue",
     Kind::kImpairment,
     "dF_Hz",
     &Cs::dF_Hz,
     0,
     {Type("100"), kUp},
     100.1f,
     "100.1",
     0},
    {"SectionsStepByHalves",
     Kind::kImpairment,
     "FormFiltr_N",
     &Cs::FormFiltr_N,
     2,
     {kUp},
     2.5f,
     "2.5",
     0},

    // The attenuators: У1 steps by 1.5 dB from the value in the box.
    {"InAttenuatorUpStopsAtTheTop",
     Kind::kRest,
     "InAttValue_dB",
     &Cs::InAttValue_dB,
     14,
     {kUp},
     15,
     "15.0",
     1},
    {"InAttenuatorUpByOneAndAHalf",
     Kind::kRest,
     "InAttValue_dB",
     &Cs::InAttValue_dB,
     1,
     {kUp},
     2.5f,
     "2.5",
     0},
    {"InAttenuatorTypedBelowRange",
     Kind::kRest,
     "InAttValue_dB",
     &Cs::InAttValue_dB,
     0,
     {Type("-10")},
     -7.5f,
     "-10",
     1},
    {"InAttenuatorTakesAnyValueInRange",
     Kind::kRest,
     "InAttValue_dB",
     &Cs::InAttValue_dB,
     0,
     {Type("1"), kLeave},
     1,
     "1.0",
     0},
    {"OutAttenuatorTypedAboveRange",
     Kind::kRest,
     "OutAttValue_dB",
     &Cs::OutAttValue_dB,
     0,
     {Type("61")},
     60,
     "61",
     1},

    // The hybrid code: an integer whose low 16 bits count.
    {"CodeAboveRange",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     0,
     {Type("200")},
     127,
     "200",
     1},
    {"CodeShownOnLeaving",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     0,
     {Type("200"), kLeave},
     127,
     "127",
     1},
    {"CodeBelowRange",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     5,
     {Type("-3")},
     0,
     "-3",
     1},
    {"CodeLow16BitsOnly",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     5,
     {Type("65536")},
     0,
     "65536",
     0},
    {"CodeReadsLeadingDigits",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     0,
     {Type(" 42abc")},
     42,
     " 42abc",
     0},
    {"CodeUpAtTheTop", Kind::kHybrid, "Reflect_Code", &Cs::Reflect_Code, 127, {kUp}, 127, "127", 1},
    {"CodeDownAtTheBottom",
     Kind::kHybrid,
     "Reflect_Code",
     &Cs::Reflect_Code,
     0,
     {kDown},
     0,
     "0",
     1},
    {"CodeUp", Kind::kHybrid, "Reflect_Code", &Cs::Reflect_Code, 41, {kUp}, 42, "42", 0},

    // The station dialog: two decimals for times, whole-hertz steps for the ringing.
    {"TimeShownWithTwoDecimalsButKept",
     Kind::kStation,
     "Ring_1_s",
     &Cs::Ring_1_s,
     0.125f,
     {},
     0.125f,
     "0.13",
     0},
    {"RingingFrequencyStepsByOne",
     Kind::kStation,
     "Ring_Hz",
     &Cs::Ring_Hz,
     20,
     {kUp},
     21,
     "21.0",
     0},
    {"BusyPeriodAboveRange",
     Kind::kStation,
     "BUSY_2_s",
     &Cs::BUSY_2_s,
     1,
     {Type("2000")},
     1000,
     "2000",
     1},

    // The ringing harmonic content takes the points 2, 3, 4 and 6 only.
    {"HarmonicsTypedBetweenPointsGoesUpWithoutBeep",
     Kind::kStation,
     "Ring_percent",
     &Cs::Ring_percent,
     2,
     {Type("5")},
     6,
     "5",
     0},
    {"HarmonicsTypedBelowGivesTheFirstPoint",
     Kind::kStation,
     "Ring_percent",
     &Cs::Ring_percent,
     4,
     {Type("1")},
     2,
     "1",
     0},
    {"HarmonicsTypedAboveGivesTheLastPoint",
     Kind::kStation,
     "Ring_percent",
     &Cs::Ring_percent,
     2,
     {Type("9"), kLeave},
     6,
     "6.0",
     0},
    {"HarmonicsDown", Kind::kStation, "Ring_percent", &Cs::Ring_percent, 4, {kDown}, 3, "3.0", 0},
    {"HarmonicsUpSkipsToSix",
     Kind::kStation,
     "Ring_percent",
     &Cs::Ring_percent,
     4,
     {kUp},
     6,
     "6.0",
     0},
    {"HarmonicsUpAtSix", Kind::kStation, "Ring_percent", &Cs::Ring_percent, 6, {kUp}, 6, "6.0", 1},
    {"HarmonicsDownAtTwo",
     Kind::kStation,
     "Ring_percent",
     &Cs::Ring_percent,
     2,
     {kDown},
     2,
     "2.0",
     1},

    // The feed voltage keeps out of the gap between -10 and 10 V.
    {"FeedTypedZeroGivesTen", Kind::kStation, "DC_V", &Cs::DC_V, 48, {Type("0")}, 10, "0", 0},
    {"FeedTypedZeroShownOnLeaving",
     Kind::kStation,
     "DC_V",
     &Cs::DC_V,
     48,
     {Type("0"), kLeave},
     10,
     "10.0",
     0},
    {"FeedTypedInTheNegativeGap",
     Kind::kStation,
     "DC_V",
     &Cs::DC_V,
     48,
     {Type("-5")},
     -10,
     "-5",
     0},
    {"FeedTypedJustBelowTen", Kind::kStation, "DC_V", &Cs::DC_V, 48, {Type("9.9")}, 10, "9.9", 0},
    {"FeedTypedMinusTen", Kind::kStation, "DC_V", &Cs::DC_V, 48, {Type("-10")}, -10, "-10", 0},
    {"FeedTypedBelowRange", Kind::kStation, "DC_V", &Cs::DC_V, 48, {Type("-90")}, -80, "-90", 1},
    {"FeedTypedAboveRange", Kind::kStation, "DC_V", &Cs::DC_V, 48, {Type("90")}, 80, "90", 1},
    {"FeedDownFromTenJumpsTheGap", Kind::kStation, "DC_V", &Cs::DC_V, 10, {kDown}, -10, "-10.0", 0},
    {"FeedUpFromMinusTenJumpsTheGap", Kind::kStation, "DC_V", &Cs::DC_V, -10, {kUp}, 10, "10.0", 0},
    {"FeedLoadedZeroUp", Kind::kStation, "DC_V", &Cs::DC_V, 0, {kUp}, 0.1f, "0.1", 0},
    {"FeedLoadedZeroDown", Kind::kStation, "DC_V", &Cs::DC_V, 0, {kDown}, -0.1f, "-0.1", 0},
    {"FeedDownFromInsideTheGap", Kind::kStation, "DC_V", &Cs::DC_V, 0, {kUp, kDown}, 10, "10.0", 0},
    {"FeedUpFromInsideTheGap", Kind::kStation, "DC_V", &Cs::DC_V, 0, {kDown, kUp}, -10, "-10.0", 0},
    {"FeedUp", Kind::kStation, "DC_V", &Cs::DC_V, 48, {kUp}, 48 + 0.1f, "48.1", 0},
    {"FeedUpAtTheTop", Kind::kStation, "DC_V", &Cs::DC_V, 80, {kUp}, 80, "80.0", 1},
    {"FeedDownAtTheBottom", Kind::kStation, "DC_V", &Cs::DC_V, -80, {kDown}, -80, "-80.0", 1},
};

std::unique_ptr<DialogModel> Create(Kind kind, OperatorServices& op, DialogFlags& flags,
                                    ChannelSettings& work) {
  switch (kind) {
    case Kind::kImpairment:
      return std::make_unique<TCSetSimParm>(op, flags, work);
    case Kind::kRest:
      return std::make_unique<TCSetRestParm>(op, flags, work);
    case Kind::kStation:
      return std::make_unique<TCSetPhstParm>(op, flags, work);
    case Kind::kHybrid:
      return std::make_unique<TCSetHybParm>(op, flags, work);
  }
  return nullptr;
}

class NumericFieldTest : public DialogTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(NumericFieldTest, ValueTextAndBeeps) {
  const FieldCase& c = GetParam();
  std::visit(
      [&](auto member) {
        using Value = std::remove_reference_t<decltype(work_.*member)>;
        work_.*member = static_cast<Value>(c.initial);
      },
      c.member);
  const auto dialog = Create(c.dialog, operator_, flags_, work_);
  std::vector<DialogAction> script = c.actions;
  for (DialogAction& action : script) action.element = c.field;
  Show(*dialog, script);

  std::visit([&](auto member) { EXPECT_EQ(static_cast<float>(work_.*member), c.value); }, c.member);
  EXPECT_EQ(FieldOf(*dialog, c.field).Text(), c.text);
  EXPECT_EQ(operator_.Beeps(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Fields, NumericFieldTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirel::test
