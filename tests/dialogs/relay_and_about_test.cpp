// The direct relay control with its confirmation, the warning box and the about box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_rig.h"
#include "dialogs/about_box.h"
#include "dialogs/relay_dialogs.h"
#include "dialogs/warning_dialog.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

const char kRelayCaption[] = "Непосредственное управление реле";
const char kQuestion[] = "Подтверждение";

class RelayDialogTest : public DialogTest {
 protected:
  TQuest quest_{operator_, confirmed_};
  TCRel relay_{operator_, relayCodes_, quest_};
};

TEST_F(RelayDialogTest, CodesShownInHexadecimal) {
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {120, "0X78"}, {5, " 0X5"}, {0, "   0"}, {0x1FF, "0X1FF"}, {-1, "0XFFFFFFFF"}};
  for (const auto& [code, text] : cases) {
    relayCodes_[1] = code;
    Show(relay_);
    EXPECT_EQ(FieldOf(relay_, "Edit2").Text(), text) << code;
  }
}

struct TypedCode {
  const char* box;
  const char* text;
  int16_t code;
  int beeps;
};

TEST_F(RelayDialogTest, TypedCodes) {
  const TypedCode cases[] = {
      {"Edit1", "1FF", 0x12, 1},  {"Edit2", "1FF", 0x1FF, 0}, {"Edit1", "ff", 0xFF, 0},
      {"Edit1", "0x2a", 0x2A, 0}, {"Edit1", "  0X5", 5, 0},   {"Edit2", "12345", 0x2345, 0},
      {"Edit1", "", 0, 0},        {"Edit1", "zz", 0, 0},      {"Edit1", "0x", 0, 0},
      {"Edit2", "FFFF", -1, 0},
  };
  for (const TypedCode& c : cases) {
    relayCodes_[0] = relayCodes_[1] = 0x12;
    const int beepsBefore = operator_.Beeps();
    Show(relay_, {Act::Type(c.box, c.text), Act::CloseWindow()});
    const int channel = std::string(c.box) == "Edit1" ? 0 : 1;
    EXPECT_EQ(relayCodes_[channel], c.code) << c.box << " " << c.text;
    EXPECT_EQ(relayCodes_[1 - channel], 0x12) << c.box << " " << c.text;
    EXPECT_EQ(operator_.Beeps() - beepsBefore, c.beeps) << c.box << " " << c.text;
  }
}

TEST_F(RelayDialogTest, LeavingShowsTheCode) {
  Show(relay_, {Act::Type("Edit1", "7f"), Act::Leave("Edit1")});
  EXPECT_EQ(FieldOf(relay_, "Edit1").Text(), "0X7F");
}

TEST_F(RelayDialogTest, OkWithoutChangeAsksNothing) {
  relayCodes_[0] = 0x28;
  Show(relay_, {Act::Type("Edit1", "30"), Act::Type("Edit1", "28"), Act::Click("OK")});
  EXPECT_EQ(operator_.ShownDialogs(), Strings{kRelayCaption});
  EXPECT_FALSE(confirmed_);
  EXPECT_FALSE(relay_.Shown());
}

TEST_F(RelayDialogTest, ChangedCodeIsConfirmedOrNot) {
  struct Case {
    DialogAction answer;
    bool active;
  };
  for (const auto& [answer, active] : {Case{Act::Click("Да"), true}, Case{Act::Click("Нет"), false},
                                       Case{Act::CloseWindow(), false}}) {
    confirmed_ = false;
    relayCodes_[1] = 0;
    operator_.ScriptDialog({Act::Type("Edit2", "48"), Act::Click("OK")});
    operator_.ScriptDialog({answer});
    operator_.ShowModal(relay_);
    EXPECT_EQ(confirmed_, active) << answer.element;
    EXPECT_EQ(relayCodes_[1], 0x48);
    EXPECT_FALSE(relay_.Shown());
  }
  EXPECT_EQ(operator_.ShownDialogs(), (Strings{kRelayCaption, kQuestion, kRelayCaption, kQuestion,
                                               kRelayCaption, kQuestion}));
}

// The answer "Нет" also clears a confirmation given before; the title bar changes nothing.
TEST_F(RelayDialogTest, ConfirmationAnswers) {
  confirmed_ = true;
  Show(quest_, {Act::CloseWindow()});
  EXPECT_TRUE(confirmed_);
  Show(quest_, {Act::Click("Нет")});
  EXPECT_FALSE(confirmed_);
  EXPECT_EQ(quest_.Caption(), kQuestion);
  EXPECT_EQ(quest_.Find<TextLabel>("Question")->Appearance().color, kDarkRed);
}

TEST_F(RelayDialogTest, TitleBarClosesWithoutAsking) {
  Show(relay_, {Act::Type("Edit1", "10"), Act::CloseWindow()});
  EXPECT_EQ(operator_.ShownDialogs(), Strings{kRelayCaption});
  EXPECT_FALSE(confirmed_);
}

TEST_F(DialogTest, WarningBox) {
  TCWarn warning(operator_);
  Show(warning, {Act::Click("OK")});
  EXPECT_FALSE(warning.Shown());
  EXPECT_EQ(warning.Caption(), " ");
  EXPECT_TRUE(warning.DesktopBackground());
  const TextLabel& text = *warning.Find<TextLabel>("Warning");
  EXPECT_EQ(text.Text(),
            "Подключение заданных контрольных точек в данном режиме, а равно и переключение из "
            "режима в режим в процессе контроля узлов НЕВОЗМОЖНО!");
  EXPECT_EQ(text.Appearance().color, kYellow);
  EXPECT_EQ(text.Appearance().fontPixelSize, 19);
  EXPECT_TRUE(text.Appearance().bold);
}

void PutWord(ModuleInfoBlock& block, size_t offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

class AboutBoxTest : public DialogTest {
 protected:
  const std::string& Label(const char* name) { return about_.Find<TextLabel>(name)->Text(); }

  ModuleInfoBlock moduleInfo_[2] = {};
  TAboutBox about_{operator_, moduleInfo_};
};

TEST_F(AboutBoxTest, ShowsEachModulesBlock) {
  ModuleInfoBlock& a = moduleInfo_[0];
  PutWord(a, 18, 0x0103);  // hardware code
  PutWord(a, 20, 40000);   // serial number
  PutWord(a, 22, 131);     // firmware version
  PutWord(a, 24, 2021);    // modified: year, month, day
  PutWord(a, 26, 12);
  PutWord(a, 28, 31);
  PutWord(a, 30, 2000);  // calibrated: year, month, day
  PutWord(a, 32, 3);
  PutWord(a, 34, 5);
  Show(about_, {Act::Click("OK")});
  EXPECT_EQ((Strings{Label("Label21"), Label("Label12"), Label("Label18"), Label("Label14"),
                     Label("Label16")}),
            (Strings{"259", "40000", " 5. 3.2000", "131", "31.12.2021"}));
  // A module that was never identified shows zeros.
  EXPECT_EQ((Strings{Label("Label22"), Label("Label13"), Label("Label19"), Label("Label15"),
                     Label("Label17")}),
            (Strings{"0", "0", " 0. 0.   0", "0", " 0. 0.   0"}));
  EXPECT_FALSE(about_.Shown());
}

TEST_F(AboutBoxTest, ReadsTheBlocksAtEveryActivation) {
  PutWord(moduleInfo_[1], 20, 65535);
  Show(about_);
  EXPECT_EQ(Label("Label13"), "65535");
  Show(about_);
  EXPECT_EQ(Label("Label13"), "65535");
  PutWord(moduleInfo_[1], 20, 7);
  Show(about_);
  EXPECT_EQ(Label("Label13"), "7");
}

TEST_F(AboutBoxTest, Texts) {
  EXPECT_EQ(about_.Caption(), "О продукте");
  EXPECT_EQ(about_.Left(), 235);
  EXPECT_EQ(about_.Top(), 92);
  EXPECT_EQ(Label("Label4"), "Версия управляющего ПО - v1.31");
  EXPECT_EQ(Label("ProductName"), "Имитатор телефонного канала");
  EXPECT_EQ(Label("Label3"), "Orbex Mirel");
  EXPECT_TRUE(about_.Buttons().at(0)->IsDefault());
  EXPECT_EQ(about_.Find<TextLabel>("Label18")->Appearance().width, 57);
}

}  // namespace
}  // namespace mirel::test
