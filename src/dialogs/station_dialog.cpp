#include "dialogs/station_dialog.h"

#include <algorithm>
#include <array>

#include "commands/digit_code.h"
#include "commands/line_tables.h"
#include "commands/quantise.h"
#include "dialogs/field_text.h"

namespace mirel {
namespace {

using namespace parameters;

constexpr std::array<float, 16> kFeedPoints_V = {-80, -70, -60, -50, -40, -30, -20, -10,
                                                 10,  20,  30,  40,  50,  60,  70,  80};
constexpr std::array<float, 16> kRingingPoints_V = {113, 105, 95, 84, 73, 59, 42,  24,
                                                    16,  40,  55, 72, 84, 96, 107, 116};

// The ringing harmonic content takes only the points the module can produce.
class RingHarmonicField final : public DecimalField {
 public:
  RingHarmonicField(DialogModel& dialog, ChannelSettings& record)
      : DecimalField(dialog, kRing_percent, record) {}

 private:
  static constexpr const std::array<float, 4>& kPoints = kRingHarmonics_percent;

  // The smallest point not below the typed number, or the highest; no beep.
  void Take(std::string_view text) override {
    const float typed = ParseTypedDecimal(text);
    const auto point =
        std::find_if(kPoints.begin(), kPoints.end(), [typed](float p) { return !(p < typed); });
    Value() = point != kPoints.end() ? *point : kPoints.back();
  }

  // The next point in the arrow's direction; at the end point a beep.
  void Step(int direction) override {
    if (direction > 0) {
      const auto above =
          std::find_if(kPoints.begin(), kPoints.end(), [this](float p) { return p > Value(); });
      if (Value() >= kPoints.back() || above == kPoints.end()) {
        Value() = kPoints.back();
        Beep();
      } else {
        Value() = *above;
      }
    } else {
      const auto below =
          std::find_if(kPoints.rbegin(), kPoints.rend(), [this](float p) { return p < Value(); });
      if (Value() <= kPoints.front() || below == kPoints.rend()) {
        Value() = kPoints.front();
        Beep();
      } else {
        Value() = *below;
      }
    }
  }
};

// The value label of the ringing voltage; its caption moves the focus to the feed voltage.
class RingingVoltageLabel final : public Field {
 public:
  RingingVoltageLabel(DialogModel& dialog, ChannelSettings& record, Field& feed)
      : Field(dialog, "RingingVoltage",
              {.caption = "Напряжение звонка", .unit = "В", .editable = false, .arrows = false}),
        record_(record) {
    SetFocusTarget(feed);
  }

 private:
  std::string ValueText() const override { return FormatDecimal(RingingVoltage(record_.DC_V), 1); }
  void Take(std::string_view) override {}
  void Step(int) override {}
  // The voltages between the table's points lie between its smallest and its largest.
  std::vector<std::string> WidestTexts() const override {
    const auto [lowest, highest] =
        std::minmax_element(kRingingPoints_V.begin(), kRingingPoints_V.end());
    return WithEachOf(kDecimalDigits, {FormatDecimal(*lowest, 1), FormatDecimal(*highest, 1)});
  }

  ChannelSettings& record_;
};

// The feed voltage keeps out of the gap between -10 and 10 V: typed values inside it go to its
// edge without a beep (a typed 0 gives 10), and the arrows jump across it. A 0 loaded from the
// configuration stays until the operator changes it. Every arrow and leaving the box recompute
// the ringing voltage.
class FeedVoltageField final : public DecimalField {
 public:
  FeedVoltageField(DialogModel& dialog, ChannelSettings& record)
      : DecimalField(dialog, kDC_V, record) {}

  void SetRingingVoltage(Field& label) { ringingVoltage_ = &label; }

 private:
  void Take(std::string_view text) override {
    const float v = ParseTypedDecimal(text);
    if (v < Limits().low) {
      Value() = Limits().low;
      Beep();
    } else if (v <= -kFeedGap_V) {  // NOLINT(bugprone-branch-clone): either band keeps the value
      Value() = v;
    } else if (v < 0) {
      Value() = -kFeedGap_V;
    } else if (v < kFeedGap_V) {
      Value() = kFeedGap_V;
    } else if (v <= Limits().high) {
      Value() = v;
    } else {
      Value() = Limits().high;
      Beep();
    }
  }

  void Step(int direction) override {
    const float step = kDC_V.step;
    const float v = Value();
    if (direction > 0) {
      if (v == -kFeedGap_V) {
        Value() = kFeedGap_V;
      } else if (v < 0 && v + step > -kFeedGap_V) {
        Value() = -kFeedGap_V;
      } else {
        DecimalField::Step(direction);
      }
    } else {
      if (v == kFeedGap_V) {
        Value() = -kFeedGap_V;
      } else if (v > 0 && v - step < kFeedGap_V) {
        Value() = kFeedGap_V;
      } else {
        DecimalField::Step(direction);
      }
    }
  }

  void Refresh() override {
    DecimalField::Refresh();
    if (ringingVoltage_ != nullptr) ringingVoltage_->Load();
  }

  Field* ringingVoltage_ = nullptr;
};

// The number is taken character by character while it is typed; a character that is no dial
// character beeps and leaves the subscriber without a number. Characters beyond the record's 30
// are counted but not kept, so the apply refuses such a number. The box shows at least 16
// characters whole.
class PhoneNumberField final : public Field {
 public:
  PhoneNumberField(DialogModel& dialog, ChannelSettings& record)
      : Field(dialog, "PhoneNumber",
              {.caption = "Присвоить абоненту номер:", .arrows = false, .boxBelowCaption = true}),
        record_(record) {}

 private:
  std::string ValueText() const override {
    return DialText(record_.PhoneNumber,
                    std::clamp<int>(record_.PhoneNumberLength, 0, kPhoneNumberCapacity));
  }

  void Take(std::string_view text) override {
    int16_t count = 0;
    for (const char character : text) {
      const int16_t code = DigitCode(character);
      if (code == kNoDigitCode) {
        Beep();
        record_.PhoneNumberLength = 0;
        return;
      }
      if (count < kPhoneNumberCapacity) record_.PhoneNumber[count] = code;
      if (count < INT16_MAX) ++count;
    }
    record_.PhoneNumberLength = count;
  }

  void Step(int) override {}

  std::vector<std::string> WidestTexts() const override {
    return WithEachOf(kDialCharacters, {std::string(kWholeNumberLength, kDialCharacters[0])});
  }

  static constexpr size_t kWholeNumberLength = 16;

  ChannelSettings& record_;
};

}  // namespace

float RingingVoltage(float feed_V) {
  return InterpolateTable(feed_V, static_cast<int16_t>(kFeedPoints_V.size()), kFeedPoints_V.data(),
                          kRingingPoints_V.data());
}

TCSetPhstParm::TCSetPhstParm(OperatorServices& operatorServices, DialogFlags& flags,
                             ChannelSettings& work)
    : ParameterDialog(operatorServices, flags, work,
                      {.caption = "Установка параметров телефонной станции",
                       .clientWidth = 556,
                       .clientHeight = 379}) {
  GroupBox& ringing = AddGroup(0, "Вызов абонента");
  AddDecimals(ringing, {&kRing_Hz});
  AddField<RingHarmonicField>(ringing, work);
  AddDecimals(ringing, {&kRing_1_s, &kRing_2_s});
  AddDecimals(AddGroup(0, "Сигнал контроля посылки вызова"),
              {&kDial_Hz, &kDial_dBm, &kDial_percent});
  GroupBox& feed = AddGroup(0, "Постоянное напряжение питания линии");
  FeedVoltageField& voltage = AddField<FeedVoltageField>(feed, work);
  voltage.SetRingingVoltage(AddField<RingingVoltageLabel>(feed, work, voltage));
  inversion_ = &feed.Add<CheckBox>("Инверсия при соединении");
  inversion_->SetClickHandler([this] { Work().DC_V_invert = inversion_->Checked() ? 1 : 0; });

  AddDecimals(AddGroup(1, "Сигнал ответа станции"),
              {&kStan_Hz, &kStan_dBm, &kStan_percent, &kStan_s});
  AddDecimals(AddGroup(1, "Сигнал занятости абонента"),
              {&kBUSY_Hz, &kBUSY_dBm, &kBUSY_percent, &kBUSY_1_s, &kBUSY_2_s});
  AddField<PhoneNumberField>(AddGroup(1, "Телефонный номер абонента"), work);
}

void TCSetPhstParm::FillOthers() { inversion_->SetChecked(Work().DC_V_invert != 0); }

}  // namespace mirel
