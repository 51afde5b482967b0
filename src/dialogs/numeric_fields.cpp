#include "dialogs/numeric_fields.h"

#include "dialogs/field_text.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

// As "%u" prints the promoted int16.
std::string CodeText(int16_t code) {
  return FormatC("%u", static_cast<unsigned>(static_cast<int>(code)));
}

}  // namespace

DecimalField::DecimalField(DialogModel& dialog, const Parameter& parameter, ChannelSettings& record)
    : Field(dialog, parameter.key, {.caption = parameter.caption, .unit = parameter.unit}),
      parameter_(parameter),
      record_(record) {}

std::string DecimalField::ValueText() const { return FormatDecimal(Value(), parameter_.decimals); }

void DecimalField::Take(std::string_view text) {
  const float value = ParseTypedDecimal(text);
  if (value < Limits().low) {
    Value() = Limits().low;
    Beep();
  } else if (value > Limits().high) {
    Value() = Limits().high;
    Beep();
  } else {
    Value() = value;
  }
}

void DecimalField::Step(int direction) {
  const float stepped = direction > 0 ? Value() + parameter_.step : Value() - parameter_.step;
  Value() = stepped;
  if (direction > 0 && stepped > Limits().high) {
    Value() = Limits().high;
    Beep();
  } else if (direction < 0 && stepped < Limits().low) {
    Value() = Limits().low;
    Beep();
  }
}

// The texts of the range's ends, and -0 (a typed "-0" is kept and shown with its sign).
std::vector<std::string> DecimalField::WidestTexts() const {
  const int decimals = parameter_.decimals;
  return WithEachOf(kDecimalDigits,
                    {FormatDecimal(Limits().low, decimals), FormatDecimal(Limits().high, decimals),
                     FormatDecimal(-0.0f, decimals)});
}

CodeField::CodeField(DialogModel& dialog, const CodeParameter& parameter, ChannelSettings& record)
    : Field(dialog, parameter.key, {.caption = parameter.caption, .unit = parameter.unit}),
      parameter_(parameter),
      record_(record) {}

void CodeField::Keep(int value) {
  const Range& limits = parameter_.dialog;
  if (static_cast<float>(value) < limits.low) {
    Value() = static_cast<int16_t>(limits.low);
    Beep();
  } else if (static_cast<float>(value) > limits.high) {
    Value() = static_cast<int16_t>(limits.high);
    Beep();
  } else {
    Value() = static_cast<int16_t>(value);
  }
}

std::string CodeField::ValueText() const { return CodeText(Value()); }

void CodeField::Take(std::string_view text) { Keep(static_cast<int16_t>(ParseInteger(text))); }

void CodeField::Step(int direction) { Keep(Value() + direction); }

std::vector<std::string> CodeField::WidestTexts() const {
  const Range& limits = parameter_.dialog;
  return WithEachOf(kDecimalDigits, {CodeText(static_cast<int16_t>(limits.low)),
                                     CodeText(static_cast<int16_t>(limits.high))});
}

}  // namespace mirel
