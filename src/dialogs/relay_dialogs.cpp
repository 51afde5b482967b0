#include "dialogs/relay_dialogs.h"

#include "dialogs/field_text.h"
#include "platform/number_text.h"

namespace mirel {
namespace {

constexpr uint32_t kChannelAFirstRefused = 256;

// A relay code in hexadecimal ("%#4X"). Channel A's box refuses codes of 256 and more with a
// beep; channel B's takes the low 16 bits of any code. Text without hexadecimal digits reads as
// 0.
class RelayCodeField final : public Field {
 public:
  RelayCodeField(DialogModel& dialog, std::string name, std::string caption, int16_t& code,
                 bool limited)
      : Field(dialog, std::move(name), {.caption = std::move(caption), .arrows = false}),
        code_(code),
        limited_(limited) {}

 private:
  std::string ValueText() const override { return CodeText(code_); }

  void Take(std::string_view text) override {
    const uint32_t value = ParseHexadecimal(text);
    if (limited_ && value >= kChannelAFirstRefused) {
      Beep();
      return;
    }
    code_ = static_cast<int16_t>(value);
  }

  void Step(int) override {}

  // A negative code, promoted, has the most digits; the commands and the control modes may leave
  // any code here, also in channel A's box.
  std::vector<std::string> WidestTexts() const override {
    return WithEachOf(kHexadecimalDigits, {CodeText(-1)});
  }

  // As "%#4X" prints the promoted int16.
  static std::string CodeText(int16_t code) {
    return FormatC("%#4X", static_cast<unsigned>(static_cast<int>(code)));
  }

  int16_t& code_;
  bool limited_;
};

}  // namespace

TQuest::TQuest(OperatorServices& operatorServices, bool& confirmed)
    : DialogModel(operatorServices,
                  {.caption = "Подтверждение", .clientWidth = 179, .clientHeight = 77}),
      confirmed_(confirmed) {
  AddPanel(0, "Body").Add<TextLabel>(
      "Question", "Вы уверены?", TextLabel::Look{.color = kDarkRed, .bold = true, .centred = true});
  AddButton("Да", [this] { Answer(true); });
  AddButton("Нет", [this] { Answer(false); });
}

void TQuest::Answer(bool yes) {
  confirmed_ = yes;
  Close();
}

TCRel::TCRel(OperatorServices& operatorServices, int16_t (&codes)[2], TQuest& quest)
    : DialogModel(
          operatorServices,
          {.caption = "Непосредственное управление реле", .clientWidth = 383, .clientHeight = 233}),
      codes_(codes),
      quest_(quest) {
  GroupBox& group = AddPanel(0, "Body");
  group.Add<TextLabel>(
      "Label1",
      "ВНИМАНИЕ! Прямое управление реле потенциально опасно. Неправильное включение может "
      "привести к непредсказуемым последствиям и выходу оборудования из строя.",
      TextLabel::Look{.color = kDarkRed, .bold = true, .wordWrap = true});
  boxes_[0] = &group.Add<RelayCodeField>("Edit1", "Код реле канала A", codes_[0], true);
  boxes_[1] = &group.Add<RelayCodeField>("Edit2", "Код реле канала B", codes_[1], false);
  AddButton("OK", [this] { Confirm(); });
}

void TCRel::FormActivate() {
  for (int channel = 0; channel < 2; ++channel) {
    initialCodes_[channel] = codes_[channel];
    boxes_[channel]->Load();
  }
}

void TCRel::Confirm() {
  const bool changed = codes_[0] != initialCodes_[0] || codes_[1] != initialCodes_[1];
  if (changed) Operator().ShowModal(quest_);
  Close();
}

}  // namespace mirel
