#include "dialogs/numeric_fields.h"

#include "dialogs/field_text.h"
#include "platform/number_text.h"

namespace mirel {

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

std::string CodeField::ValueText() const {
  // As "%u" prints the promoted int16.
  return FormatC("%u", static_cast<unsigned>(static_cast<int>(Value())));
}

void CodeField::Take(std::string_view text) { Keep(static_cast<int16_t>(ParseInteger(text))); }

void CodeField::Step(int direction) { Keep(Value() + direction); }

}  // namespace mirel
