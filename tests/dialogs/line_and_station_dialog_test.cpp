// The attenuator and line dialog's length choice, and the station dialog's ringing voltage,
// inversion box and telephone number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_rig.h"
#include "dialogs/rest_dialog.h"
#include "dialogs/station_dialog.h"

namespace mirel::test {
namespace {

using Strings = std::vector<std::string>;

class RestDialogTest : public DialogTest {
 protected:
  RadioGroup& Lines() { return *dialog_.Find<RadioGroup>("Длина абонентской линии"); }
  std::string SelectedItem() { return Lines().Items().at(static_cast<size_t>(Lines().Selected())); }

  TCSetRestParm dialog_{operator_, flags_, work_};
};

TEST_F(RestDialogTest, ItemsAreTheAllowedLengths) {
  EXPECT_EQ(Lines().Items(), (Strings{"0 км (выключена)", "0.5 км", "1 км", "2 км", "4 км", "6 км",
                                      "8 км", "10 км", "12 км", "14 км", "16 км"}));
  EXPECT_EQ(Lines().Columns(), 3);
  EXPECT_EQ(dialog_.Caption(), "Установка параметров удлинителей и абонентских линий");
  EXPECT_EQ(FieldOf(dialog_, "InAttValue_dB").Caption(),
            "Затухание предудлинителя У1 полуплеча канала ТЧ");
  EXPECT_EQ(FieldOf(dialog_, "OutAttValue_dB").Unit(), "дБ");
}

TEST_F(RestDialogTest, ActivationSelectsTheLength) {
  const std::vector<std::pair<float, std::string>> cases = {
      {16, "16 км"}, {0, "0 км (выключена)"}, {0.5f, "0.5 км"}, {3, "2 км"}, {20, "16 км"}};
  for (const auto& [length_km, item] : cases) {
    work_.Line_km = length_km;
    Show(dialog_);
    EXPECT_EQ(SelectedItem(), item) << length_km;
    EXPECT_EQ(work_.Line_km, length_km);
  }
}

// What the block handler does: move the dialog, show it, read the flags and the line choice.
TEST_F(RestDialogTest, ChoiceStaysReadableAfterClose) {
  dialog_.MoveTo(246);
  work_.Line_km = 2;
  Show(dialog_,
       {Act::Choose("Длина абонентской линии", "0 км (выключена)"), Act::Click("Установить")});
  EXPECT_EQ(dialog_.Left(), 246);
  EXPECT_FALSE(dialog_.Shown());
  EXPECT_TRUE(flags_.ApplyRequested);
  EXPECT_FALSE(flags_.CloseRequested);
  EXPECT_TRUE(dialog_.LineSwitchedOut());
  EXPECT_EQ(work_.Line_km, 0);

  Show(dialog_, {Act::Choose("Длина абонентской линии", "0.5 км"), Act::Click("Закрыть")});
  EXPECT_FALSE(dialog_.LineSwitchedOut());
  EXPECT_EQ(work_.Line_km, 0.5f);
  EXPECT_FALSE(flags_.ApplyRequested);
  EXPECT_TRUE(flags_.CloseRequested);
}

class StationDialogTest : public DialogTest {
 protected:
  const std::string& RingingVoltageText() { return FieldOf(dialog_, "RingingVoltage").Text(); }

  TCSetPhstParm dialog_{operator_, flags_, work_};
};

TEST_F(StationDialogTest, RingingVoltageGoesWithTheFeed) {
  const std::vector<std::pair<float, std::string>> cases = {
      {48, "81.6"}, {-48, "81.8"}, {10, "16.0"}, {0, "20.0"}, {-80, "113.0"}, {80, "116.0"}};
  for (const auto& [feed_V, shown] : cases) {
    work_.DC_V = feed_V;
    Show(dialog_);
    EXPECT_EQ(RingingVoltageText(), shown) << feed_V;
  }
  const Field& label = FieldOf(dialog_, "RingingVoltage");
  EXPECT_FALSE(label.Editable());
  EXPECT_EQ(label.Caption(), "Напряжение звонка");
  EXPECT_EQ(label.Unit(), "В");
}

// Recomputed by the arrows and on leaving the box, not while the operator types.
TEST_F(StationDialogTest, RingingVoltageFollowsArrowsAndLeaving) {
  work_.DC_V = 48;
  Show(dialog_, {Act::Type("DC_V", "10")});
  EXPECT_EQ(RingingVoltageText(), "81.6");
  Show(dialog_, {Act::Type("DC_V", "10"), Act::Leave("DC_V")});
  EXPECT_EQ(RingingVoltageText(), "16.0");
  work_.DC_V = 10;
  Show(dialog_, {Act::Down("DC_V")});
  EXPECT_EQ(RingingVoltageText(), "24.0");
}

TEST_F(StationDialogTest, CaptionsMoveTheFocusToTheirBox) {
  Field& feed = FieldOf(dialog_, "DC_V");
  EXPECT_EQ(&FieldOf(dialog_, "RingingVoltage").CaptionClicked(), &feed);
  EXPECT_EQ(&feed.CaptionClicked(), &feed);
  EXPECT_EQ(&FieldOf(dialog_, "PhoneNumber").CaptionClicked(), &FieldOf(dialog_, "PhoneNumber"));
}

TEST_F(StationDialogTest, InversionBox) {
  work_.DC_V_invert = 5;
  Show(dialog_);
  CheckBox& inversion = *dialog_.Find<CheckBox>("Инверсия при соединении");
  EXPECT_TRUE(inversion.Checked());
  Show(dialog_, {Act::Click("Инверсия при соединении")});
  EXPECT_EQ(work_.DC_V_invert, 0);
  Show(dialog_, {Act::Click("Инверсия при соединении")});
  EXPECT_EQ(work_.DC_V_invert, 1);
}

TEST_F(StationDialogTest, NumberShownAndTakenAsTyped) {
  work_.PhoneNumberLength = 3;
  work_.PhoneNumber[0] = 2;
  work_.PhoneNumber[1] = 10;
  work_.PhoneNumber[2] = 0;
  Show(dialog_);
  EXPECT_EQ(FieldOf(dialog_, "PhoneNumber").Text(), "20D");
  EXPECT_FALSE(FieldOf(dialog_, "PhoneNumber").HasArrows());

  Show(dialog_, {Act::Type("PhoneNumber", "1*#C")});
  EXPECT_EQ(work_.PhoneNumberLength, 4);
  EXPECT_EQ((std::vector<int16_t>(work_.PhoneNumber, work_.PhoneNumber + 4)),
            (std::vector<int16_t>{1, 11, 12, 15}));
  EXPECT_EQ(operator_.Beeps(), 0);
}

TEST_F(StationDialogTest, BadCharacterBeepsAndLeavesNoNumber) {
  Show(dialog_, {Act::Type("PhoneNumber", "12a")});
  EXPECT_EQ(work_.PhoneNumberLength, 0);
  EXPECT_EQ(operator_.Beeps(), 1);
  EXPECT_EQ(FieldOf(dialog_, "PhoneNumber").Text(), "12a");
  Show(dialog_, {Act::Type("PhoneNumber", "12a"), Act::Leave("PhoneNumber")});
  EXPECT_EQ(FieldOf(dialog_, "PhoneNumber").Text(), "");
}

// Beyond the record's 30 digits the characters are counted, so that the apply refuses them.
TEST_F(StationDialogTest, LongNumberIsCountedNotStored) {
  const std::string digits(31, '7');
  Show(dialog_, {Act::Type("PhoneNumber", digits), Act::Leave("PhoneNumber")});
  EXPECT_EQ(work_.PhoneNumberLength, 31);
  EXPECT_EQ(FieldOf(dialog_, "PhoneNumber").Text(), std::string(30, '7'));
}

}  // namespace
}  // namespace mirel::test
