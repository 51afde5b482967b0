// Applying the attenuator and line, station and hybrid groups: protocol lines, labels, commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_codes.h"
#include "settings/hyb_settings.h"
#include "settings/phst_settings.h"
#include "settings/rest_settings.h"
#include "support/ini_sections.h"
#include "support/rig.h"

namespace mirel::test {
namespace {

using Cs = ChannelSettings;

// Drives the apply functions with a requested record and checks what each one leaves behind: new
// protocol lines, panel labels, recorded command frames, beeps and the channel's current record. A
// test fills the work settings and applies them through Run, which separates the output of that
// one apply from earlier output. A protocol line usually depends on a difference between work and
// current settings, so many tests apply twice or first copy one record into the other.
constexpr int kA = 0;
constexpr int kB = 1;

class LineApplyTest : public testing::Test {
 protected:
  // Binding panel_ through rig_ relies on rig_ being declared first, because members are
  // initialised in declaration order.
  LineApplyTest() : panel_(rig_.form.ModePanel(OperatingMode::PSTN)) {}

  // The name must belong to a label of the PSTN panel, because the pointer is dereferenced at
  // once.
  Label& Named(const char* name) { return *panel_.FindLabel(name); }
  // Holds the requested values; one work record serves both channels, so its contents carry over
  // to the next apply within a test.
  Cs& Work() { return rig_.records.WorkSettings; }
  // Holds what was last applied to a channel, against which a new request is compared.
  Cs& Current(int channel) { return rig_.records.CurrentSettings[channel]; }

  // The lines, frames and result of one apply.
  template <typename Apply>
  std::vector<std::string> Run(Apply apply) {
    // The protocol grows through the whole test, so the old length marks where the lines of this
    // apply begin.
    const size_t before = rig_.protocol.Lines().size();
    // Clearing first makes frames_ hold only the frames of this apply, so a frame count after
    // several applies speaks for the last one.
    rig_.sender.Clear();
    result_ = apply();
    frames_ = rig_.sender.Frames();
    const std::vector<std::string> lines = rig_.Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }

  // Takes word 0 of each frame, which is the command code, in sending order. A frame without words
  // makes at() throw and fails the test.
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> codes;
    for (const SentFrame& frame : frames_) codes.push_back(frame.words.at(0));
    return codes;
  }

  Rig rig_{{.folder = RigFolder::kFresh, .sender = RigSender::kRecording}};
  Panel& panel_;
  std::vector<SentFrame> frames_;
  ApplyResult result_ = ApplyResult::Done();
};

// ---------------------------------------------------------------------------------------------
// Attenuators and line.

class RestApplyTest : public LineApplyTest {
 protected:
  // The label passed is the first of three consecutive ones: Label50 to Label52 for channel A,
  // Label53 to Label55 for channel B.
  std::vector<std::string> Apply(int channel) {
    return Run([&] {
      return ApplyRestSettings(rig_.context, panel_, Named(channel == kA ? "Label50" : "Label53"),
                               channel);
    });
  }
  // Reads the three labels in the order input attenuator, output attenuator, line length.
  std::vector<std::string> LabelTexts(int channel) {
    const int first = channel == kA ? 50 : 53;
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i)
      texts.push_back(Named(("Label" + std::to_string(first + i)).c_str()).Text());
    return texts;
  }
};

TEST_F(RestApplyTest, ChangedValuesAreLoggedQuantised) {
  // A request of 1 dB lies between steps and becomes 1.5 dB, while 3 dB is exactly two steps and
  // stays as it is. Both the log and the label show the stepped value.
  Work().InAttValue_dB = 1;  // steps of 1.5 dB
  Work().OutAttValue_dB = 3;
  Work().Line_km = 0.5f;
  EXPECT_EQ(Apply(kA), (std::vector<std::string>{
                           "У1-A: Затухание предудлинителя задано: 1.5дБ",
                           "У2-A: Затухание постудлинителя задано: 3.0дБ",
                           "АЛ-A: Длина абонентской линии задана: 0.5км",
                       }));
  EXPECT_EQ(LabelTexts(kA), (std::vector<std::string>{"1.5 дБ", "3.0 дБ", "0.5 км"}));
  // One frame goes out per device, in the same order as the protocol lines.
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{Code(CommandCode::SetInAttenuator),
                                            Code(CommandCode::SetOutAttenuator),
                                            Code(CommandCode::SetLineLength)}));
}

TEST_F(RestApplyTest, UnchangedValuesAreSentButNotLogged) {
  // Copying the current record makes the request equal to what is in force, so no line is due, yet
  // all three commands still go out.
  Work() = Current(kA);
  EXPECT_EQ(Apply(kA), std::vector<std::string>{});
  EXPECT_EQ(Codes().size(), 3u);
  EXPECT_EQ(LabelTexts(kA), (std::vector<std::string>{"0.0 дБ", "0.0 дБ", "0.0 км"}));
}

TEST_F(RestApplyTest, LineSwitchedOutLogsTheFixedText) {
  Work().Line_km = 2;
  // Puts 2 km into the record of channel B, so that the 0 that follows counts as a change. The
  // lines of this first apply are not examined.
  Apply(kB);
  Work().Line_km = 0;
  EXPECT_EQ(Apply(kB), std::vector<std::string>{"АЛ-B: Длина абонентской линии задана: 0.0км"});
  EXPECT_EQ(LabelTexts(kB)[2], "0.0 км");
}

TEST_F(RestApplyTest, AbsentModuleFailsEachDeviceAndStillShowsTheValues) {
  // The module of channel B stops answering, so each of the three commands fails separately, with
  // an alarm line and a beep for each.
  rig_.sender.SetPresent(kB, false);
  Work().InAttValue_dB = 3;
  Work().OutAttValue_dB = -6;
  Work().Line_km = 4;
  EXPECT_EQ(Apply(kB), (std::vector<std::string>{
                           "У1-B: АВАРИЯ! Неудачная попытка задания затухания предудлинителя",
                           "У2-B: АВАРИЯ! Неудачная попытка задания затухания постудлинителя",
                           "АЛ-B: АВАРИЯ! Неудачная попытка задания длины абонентской линии",
                       }));
  EXPECT_EQ(rig_.operatorServices.Beeps(), 3);
  // Later failures do not replace the first: the result still carries the alarm of the input
  // attenuator after all three have failed.
  EXPECT_EQ(result_.Kind(), ApplyResult::Failure::kCommand);
  EXPECT_EQ(result_.Alarm(), "У1-B: АВАРИЯ! Неудачная попытка задания затухания предудлинителя")
      << "the first failure";
  EXPECT_EQ(LabelTexts(kB), (std::vector<std::string>{"3.0 дБ", "-6.0 дБ", "4.0 км"}));
  // The record holds what was meant; applying it again is no change.
  EXPECT_EQ(Current(kB).Line_km, 4.0f);
  rig_.sender.SetPresent(kB, true);
  // With the module back, the same request logs nothing, because the failed apply had already
  // stored the values. Comparing with the record therefore does not tell whether the device ever
  // took them.
  EXPECT_EQ(Apply(kB), std::vector<std::string>{});
  EXPECT_TRUE(result_.Ok());
}

// ---------------------------------------------------------------------------------------------
// Ringing and feed.

class RingAndFeedTest : public LineApplyTest {
 protected:
  // Ringing and feed share one label per channel, Label56 for A and Label57 for B, and it shows
  // only the feed voltage.
  std::vector<std::string> Apply(int channel) {
    return Run([&] {
      return ApplyRingAndFeed(rig_.context, Named(channel == kA ? "Label56" : "Label57"), channel);
    });
  }
};

TEST_F(RingAndFeedTest, FirstApplyOfARunAlwaysLogsTheRinging) {
  // Request and record are equal here, so the ringing line cannot come from a difference; the
  // empty label brings it about.
  Work() = Current(kA);
  EXPECT_EQ(Apply(kA),
            std::vector<std::string>{"ТС-A: Параметры звонка заданы: 20.0Гц\\2.0%\\0.100с\\0.100с"})
      << "the label was still empty";
  EXPECT_EQ(Named("Label56").Text(), "+0.0 В");
  // Taken from the record again, so the second request equals whatever the first apply stored. The
  // label now has text, and the ringing line stays away.
  Work() = Current(kA);
  EXPECT_EQ(Apply(kA), std::vector<std::string>{});
  // A single command carries both ringing and feed, and it is sent even when nothing is logged.
  EXPECT_EQ(Codes(), std::vector<uint16_t>{Code(CommandCode::SetRingAndFeed)});
}

TEST_F(RingAndFeedTest, LogsTheValuesInForceAndTheFeedWithItsSign) {
  Work().Ring_Hz = 25;
  Work().Ring_percent = 4;
  Work().Ring_1_s = 1;
  Work().Ring_2_s = 5;
  Work().DC_V = -48;
  // Ringing and feed are compared separately and give two lines, ringing first. The feed line and
  // the label always show the sign, as -48.0 here and +48.0 below.
  EXPECT_EQ(Apply(kA), (std::vector<std::string>{
                           "ТС-A: Параметры звонка заданы: 25.0Гц\\4.0%\\1.000с\\5.000с",
                           "ТС-A: Постоянное напряжение питания задано: -48.0\\нет инверсии",
                       }));
  EXPECT_EQ(Named("Label56").Text(), "-48.0 В");
  // Starting from the record leaves the voltage as the only difference, so the ringing line does
  // not appear again.
  Work() = Current(kA);
  Work().DC_V = 48;
  EXPECT_EQ(Apply(kA), std::vector<std::string>{
                           "ТС-A: Постоянное напряжение питания задано: +48.0\\нет инверсии"});
  EXPECT_EQ(Named("Label56").Text(), "+48.0 В");
}

TEST_F(RingAndFeedTest, InversionAloneLogsOnlyTheFeed) {
  Work().DC_V = -48;
  // Uses up the ringing line of the first apply and stores -48 V, so that only the inversion
  // differs afterwards.
  Apply(kB);
  Work() = Current(kB);
  Work().DC_V_invert = 1;
  // The voltage is repeated although it did not change, because voltage and inversion are reported
  // in one line.
  EXPECT_EQ(Apply(kB), std::vector<std::string>{
                           "ТС-B: Постоянное напряжение питания задано: -48.0\\инверсия"});
}

TEST_F(RingAndFeedTest, FailureKeepsTheLabel) {
  // A text that the requested -48 V could not produce, so an overwritten label would show.
  // Attenuator and hybrid labels behave differently: they take the requested value even when the
  // command fails.
  Named("Label57").SetText("+12.0 В");
  rig_.sender.SetPresent(kB, false);
  Work().DC_V = -48;
  // One alarm covers ringing and feed together, since they travel in one command.
  EXPECT_EQ(Apply(kB),
            std::vector<std::string>{
                "ТС-B: АВАРИЯ! Неудачная попытка задания параметров телефонной станции"});
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  EXPECT_EQ(Named("Label57").Text(), "+12.0 В");
}

// ---------------------------------------------------------------------------------------------
// Tones and number.

void SetTones(Cs& s, float hz) {
  // The three tones share a frequency but differ in level and distortion, so a value taken from
  // the wrong tone would show in the expected lines.
  s.Dial_Hz = hz;
  s.Dial_dBm = -10;
  s.Dial_percent = 1;
  s.Stan_Hz = hz;
  s.Stan_dBm = -12;
  s.Stan_percent = 2;
  s.Stan_s = 10;
  s.BUSY_Hz = hz;
  s.BUSY_dBm = -14;
  s.BUSY_percent = 3;
  s.BUSY_1_s = 0.3f;
  s.BUSY_2_s = 0.6f;
}

// Tones requested for subscriber A are sent to module B and stored in the record of B, while the
// protocol names A. Code that looks for the tones of a subscriber must therefore read the other
// channel's record.
TEST_F(LineApplyTest, TonesOfASubscriberGoToTheOtherModule) {
  SetTones(Work(), 425);
  EXPECT_EQ(
      Run([&] { return ApplyStationSignals(rig_.context, kA); }),
      (std::vector<std::string>{
          "ТС-A: Параметры сигнала контроля вызова заданы: 425.0Гц\\-10.0дБм\\1.0%",
          "ТС-A: Параметры сигнала \"ответ станции\" заданы: 425.0Гц\\-12.0дБм\\2.0%\\10.000с",
          "ТС-A: Параметры сигнала \"занято\" заданы: "
          "425.0Гц\\-14.0дБм\\3.0%\\0.300с\\0.600с",
      }));
  // All three tones fit in one frame, although each has its own protocol line.
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].channel, kB);
  EXPECT_EQ(frames_[0].words.at(0), Code(CommandCode::SetStationSignals));
  EXPECT_EQ(Current(kB).Dial_Hz, 425.0f);
  EXPECT_EQ(Current(kA).Dial_Hz, 0.0f);

  // Changing only the busy level, from -14 to -20 dBm, brings back only the busy line, so each
  // tone is compared on its own.
  Work().BUSY_dBm = -20;
  EXPECT_EQ(Run([&] { return ApplyStationSignals(rig_.context, kA); }),
            std::vector<std::string>{"ТС-A: Параметры сигнала \"занято\" заданы: "
                                     "425.0Гц\\-20.0дБм\\3.0%\\0.300с\\0.600с"});
  EXPECT_EQ(Run([&] { return ApplyStationSignals(rig_.context, kA); }), std::vector<std::string>{});
  // Run cleared the sender before the last apply, so this one frame belongs to the apply that
  // logged nothing.
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(LineApplyTest, FailedTonesAreReportedWithTheSubscribersLetter) {
  // Module B is the one switched off because it receives the tones of subscriber A; the alarm
  // still bears the letter A.
  rig_.sender.SetPresent(kB, false);
  SetTones(Work(), 425);
  EXPECT_EQ(Run([&] { return ApplyStationSignals(rig_.context, kA); }),
            std::vector<std::string>{
                "ТС-A: АВАРИЯ! Неудачная попытка задания параметров телефонной станции"});
  EXPECT_EQ(result_.Alarm(),
            "ТС-A: АВАРИЯ! Неудачная попытка задания параметров телефонной станции");
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
}

TEST_F(LineApplyTest, NumberIsLoggedOnEveryApply) {
  // Codes 1 to 9 stand for themselves, 10 is the digit 0, 11 is the star, 12 is the hash, 13 is A
  // and 0 is D, so these seven read 12*#D0A.
  const int16_t digits[] = {1, 2, 11, 12, 0, 10, 13};
  std::copy(std::begin(digits), std::end(digits), Work().PhoneNumber);
  Work().PhoneNumberLength = 7;
  // The second pass repeats the same number and must log it again; unlike the other groups, the
  // number is not compared with the record.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Run([&] { return ApplyPhoneNumber(rig_.context, kB); }),
              std::vector<std::string>{"ТС-B: Телефонный номер задан: 12*#D0A"});
  }
  // Applying a number sends no command; it only stores the number in the record of the same
  // channel.
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(Current(kB).PhoneNumberLength, 7);
  // A length of zero is a valid request: the line is logged with nothing after the colon.
  Work().PhoneNumberLength = 0;
  EXPECT_EQ(Run([&] { return ApplyPhoneNumber(rig_.context, kB); }),
            std::vector<std::string>{"ТС-B: Телефонный номер задан: "});
}

TEST_F(LineApplyTest, NumberLongerThanThirtyLeavesTheSubscriberWithout) {
  // An earlier length of 3 makes it visible that the refusal resets the stored length to 0 instead
  // of keeping the old number.
  Current(kA).PhoneNumberLength = 3;
  Work().PhoneNumberLength = 31;  // as loaded from a section of 31 digits
  EXPECT_EQ(Run([&] { return ApplyPhoneNumber(rig_.context, kA); }),
            std::vector<std::string>{"ТС-A: АВАРИЯ! Неудачная попытка задания телефонного номера"});
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  EXPECT_EQ(Current(kA).PhoneNumberLength, 0);
}

TEST_F(LineApplyTest, LoadedThirtyOneDigitsFailAtApply) {
  // Goes through the real loader: it accepts 31 characters and keeps the count, so the limit of 30
  // takes effect only when the number is applied.
  WriteIni("mirel.ini",
           {{"PhStASetting", With(ValidPhStSection(), "PhoneNumber", std::string(31, '5'))}});
  ASSERT_TRUE(LoadPhStSettings(rig_.context, "PhStASetting", ReadIniFile("mirel.ini")));
  EXPECT_EQ(Run([&] { return ApplyPhoneNumber(rig_.context, kA); }),
            std::vector<std::string>{"ТС-A: АВАРИЯ! Неудачная попытка задания телефонного номера"});
}

// ---------------------------------------------------------------------------------------------
// Hybrid.

TEST_F(LineApplyTest, HybridCodeIsSentEveryTimeAndLoggedWhenItChanged) {
  // Label530 shows the code of channel B, Label500 that of channel A.
  Label& label = Named("Label530");
  Work().Reflect_Code = 64;
  EXPECT_EQ(Run([&] { return ApplyHybSettings(rig_.context, label, kB); }),
            std::vector<std::string>{
                "ДФ-B: Код управления затуханием обратного перехода дифсистемы задано: 64"});
  EXPECT_EQ(label.Text(), "64");
  EXPECT_EQ(Run([&] { return ApplyHybSettings(rig_.context, label, kB); }),
            std::vector<std::string>{});
  // Only the frame of the second, unlogged apply is left here; it carries the command code
  // followed by the value 64.
  EXPECT_EQ(frames_, (std::vector<SentFrame>{{kB, {Code(CommandCode::SetHybridCode), 64}}}));
}

TEST_F(LineApplyTest, FailedHybridCodeShowsTheRequestedCode) {
  Label& label = Named("Label530");
  rig_.sender.SetPresent(kB, false);
  Work().Reflect_Code = 99;
  EXPECT_EQ(Run([&] { return ApplyHybSettings(rig_.context, label, kB); }),
            std::vector<std::string>{
                "ДФ-B: АВАРИЯ! Неудачная попытка задания кода затухания дифсистемы"});
  EXPECT_EQ(rig_.operatorServices.Beeps(), 1);
  // The label shows the requested code even though the command failed.
  EXPECT_EQ(label.Text(), "99");
  rig_.sender.SetPresent(kB, true);
  // The failed apply stored 99 in the record, so repeating it once the module answers is no change
  // and logs nothing.
  EXPECT_EQ(Run([&] { return ApplyHybSettings(rig_.context, label, kB); }),
            std::vector<std::string>{});
}

TEST_F(LineApplyTest, HybridCodeAboveRangeIsClampedAndShown) {
  // Applying lowers 300 to the upper limit of 127, and both the line and the label show the
  // lowered code. The loader, by contrast, refuses a value such as 128.
  Work().Reflect_Code = 300;
  EXPECT_EQ(Run([&] { return ApplyHybSettings(rig_.context, Named("Label500"), kA); }),
            std::vector<std::string>{
                "ДФ-A: Код управления затуханием обратного перехода дифсистемы задано: 127"});
  EXPECT_EQ(Named("Label500").Text(), "127");
}

}  // namespace
}  // namespace mirel::test
