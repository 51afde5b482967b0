// The numeric field bound to a parameter of WorkSettings, and its integer variant.
//
// Thread safety: user-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/channel_settings.h"
#include "commands/parameters.h"
#include "dialogs/dialog_model.h"

namespace mirel {

// A decimal parameter: a typed value outside the parameter's dialog range is replaced by the bound
// it passed, with a beep; an arrow adds or subtracts the step in single precision, so repeated
// steps accumulate its rounding, and a step beyond the bound in its direction stops there with a
// beep. The box shows the value with the parameter's decimals.
class DecimalField : public Field {
 public:
  // Named after the parameter's key, with its caption and unit.
  DecimalField(DialogModel& dialog, const Parameter& parameter, ChannelSettings& record);

 protected:
  float& Value() const { return record_.*parameter_.field; }
  const Range& Limits() const { return parameter_.dialog; }

  std::string ValueText() const override;
  void Take(std::string_view text) override;
  void Step(int direction) override;
  std::vector<std::string> WidestTexts() const override;

 private:
  const Parameter& parameter_;
  ChannelSettings& record_;
};

// A 16-bit code: the text is read as a decimal integer whose low 16 bits are taken as a signed
// number, then limited like a decimal field; the arrows step by one. Shown with "%u".
class CodeField final : public Field {
 public:
  CodeField(DialogModel& dialog, const CodeParameter& parameter, ChannelSettings& record);

 private:
  int16_t& Value() const { return record_.*parameter_.field; }
  void Keep(int value);

  std::string ValueText() const override;
  void Take(std::string_view text) override;
  void Step(int direction) override;
  std::vector<std::string> WidestTexts() const override;

  const CodeParameter& parameter_;
  ChannelSettings& record_;
};

}  // namespace mirel
