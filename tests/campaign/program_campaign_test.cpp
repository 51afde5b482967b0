// The program's campaign on the main window's core with two emulated modules and the manual
// clock: the CAMPaign commands, the lines' checks, pause and stop in a step and in a dwell, the
// operator's changes beside a run, its report files, the program's shut-down during a run and the
// exit codes of a run to its end.
#include "remote/program_campaign.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mainwindow/exit_codes.h"
#include "report_csv.h"
#include "support/remote_window.h"
#include "support/temp_dir.h"
#include "support/working_configuration.h"

namespace mirel::remote {
namespace {

using campaign::CampaignState;
using Strings = std::vector<std::string>;

constexpr const char* kCampaignTag = "Сценарий: ";

// Three steps of 5 s: channel A's attenuation 10, 20 and 30 dB in VF4.
constexpr const char* kSweep =
    "# channel A's attenuation swept in VF4\n"
    "MODE VF4\n"
    "SWEEP CHAN1:IMP:ATT 10 30 10\n"
    "  CHAN1:IMP:APPL\n"
    "  WAIT 5\n"
    "END\n";
// The same steps as single remote commands.
const Strings kSweepLines = {"MODE VF4",         "CHAN1:IMP:ATT 10", "CHAN1:IMP:APPL",
                             "CHAN1:IMP:ATT 20", "CHAN1:IMP:APPL",   "CHAN1:IMP:ATT 30",
                             "CHAN1:IMP:APPL"};
constexpr int64_t kDwellMs = 5000;

class ProgramCampaignTest : public ::testing::Test {
 protected:
  ProgramCampaignTest() { Configure(); }

  void Configure() {
    test::WriteFileBytes("mirel.ini", test::WorkingConfiguration());
    rig->Configure("mirel.ini");
  }
  std::string Run(const std::string& line) { return rig->Run(line); }
  ProgramCampaign& Campaign() { return *rig->campaign; }
  const campaign::CampaignReport& Report() { return Campaign().Runner().Report(); }

  // Loads the text as sweep.txt and starts it; the clock's tick at the start.
  uint32_t Start(const std::string& text = kSweep) {
    test::WriteFileBytes("sweep.txt", text);
    const uint32_t start = rig->clock.Ticks();
    EXPECT_EQ(Run("CAMP:LOAD \"sweep.txt\";RUN;:SYST:ERR?"), "0,\"No error\"");
    return start;
  }
  // The event loop until the run has ended (within a generous bound of the manual clock).
  void RunToTheEnd() {
    for (int second = 0; second < 600 && Campaign().UnderWay(); ++second) rig->RunEvents(1000);
    EXPECT_FALSE(Campaign().UnderWay());
  }
  // Lets the campaign run its first count lines; the ones after wait at the gate.
  void LetLinesRun(int count) {
    rig->campaignMayRun = [this, count] { return linesLet_++ < count; };
  }
  void OpenTheGate() {
    rig->campaignMayRun = [] { return true; };
  }
  // The campaign's protocol texts.
  Strings CampaignLines() const {
    Strings lines;
    for (const std::string& line : rig->NewLines())
      if (line.starts_with(kCampaignTag)) lines.push_back(line);
    return lines;
  }
  // What the operator would see and the modules took, the campaign's own lines aside.
  test::Observed ObservedBesidesTheCampaign() const {
    test::Observed observed = rig->Observe();
    std::erase_if(observed.lines,
                  [](const std::string& line) { return line.starts_with(kCampaignTag); });
    return observed;
  }
  MenuItem& Item(const char* name) { return *rig->window->Form.FindMenuItem(name); }
  // The items of the campaign menu that are enabled.
  Strings EnabledItems() {
    Strings enabled;
    for (const char* name :
         {"CampaignOpen", "CampaignRun", "CampaignPause", "CampaignContinue", "CampaignStop"})
      if (Item(name).Enabled()) enabled.emplace_back(name);
    return enabled;
  }

  test::TempDir folder;
  std::unique_ptr<test::RemoteWindow> rig = std::make_unique<test::RemoteWindow>();

 private:
  int linesLet_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The commands.

TEST_F(ProgramCampaignTest, TheModulesTakeWhatTheSameLinesGiveOneByOne) {
  Start();
  RunToTheEnd();
  EXPECT_EQ(Run("CAMP:STAT?"), "3,3,FINISHED");
  EXPECT_EQ(rig->Errors(), Strings{});
  const test::Observed byCampaign = ObservedBesidesTheCampaign();
  EXPECT_FALSE(byCampaign.commands[0].empty());

  rig.reset();
  rig = std::make_unique<test::RemoteWindow>();
  Configure();
  for (const std::string& line : kSweepLines) EXPECT_EQ(Run(line), "-") << line;
  EXPECT_EQ(rig->Errors(), Strings{});
  EXPECT_EQ(ObservedBesidesTheCampaign(), byCampaign);
}

TEST_F(ProgramCampaignTest, TheStateTheOperationBitAndTheReportAsAClientSeesThem) {
  EXPECT_EQ(Run("CAMP:STAT?;REP?"), "0,0,IDLE;\"\",\"\"");
  // The end of a run is the bit's fall.
  EXPECT_EQ(Run("STAT:OPER:PTR 0;NTR 256;ENAB 256;*SRE 128"), "-");
  test::WriteFileBytes("sweep.txt", kSweep);
  EXPECT_EQ(Run("CAMP:LOAD \"sweep.txt\";STAT?"), "0,3,LOADED");
  EXPECT_EQ(Run("CAMP:RUN;STAT?;:STAT:OPER:COND?"), "1,3,RUNNING;256");
  rig->RunEvents(kDwellMs + 100);
  EXPECT_EQ(Run("CAMP:STAT?;:STAT:OPER:COND?"), "2,3,RUNNING;256");
  EXPECT_EQ(Run("*STB?"), "0");
  EXPECT_EQ(Run("CAMP:PAUS;STAT?;:STAT:OPER:COND?"), "2,3,PAUSED;256");
  EXPECT_EQ(Run("CAMP:CONT;STAT?"), "2,3,RUNNING");
  RunToTheEnd();
  EXPECT_EQ(Run("*STB?"), "192");  // the operation summary and the master summary
  EXPECT_EQ(Run("CAMP:STAT?;:STAT:OPER:COND?;:STAT:OPER?"), "3,3,FINISHED;0;256");
  const std::optional<campaign::ReportFiles> files = Campaign().LastReport();
  ASSERT_TRUE(files);
  EXPECT_EQ(Run("CAMP:REP?"), "\"" + files->csv + "\",\"" + files->json + "\"");
  EXPECT_TRUE(files->csv.starts_with("sweep-") && files->csv.ends_with(".csv")) << files->csv;
  EXPECT_NE(test::ReadFileBytes(files->json), "");
  EXPECT_EQ(rig->Errors(), Strings{});
}

constexpr const char* kNotAPlainName =
    "-224,\"Illegal parameter value;parameter 1: a plain file name of the working folder ending "
    "in .txt\"";

struct RowErrorCase {
  const char* name;
  const char* state;  // "idle", "loaded" or "running": sweep.txt loaded, started
  const char* line;
  const char* error;
};
void PrintTo(const RowErrorCase& row, std::ostream* out) { *out << row.name; }

class CampaignRowErrorTest : public ProgramCampaignTest,
                             public ::testing::WithParamInterface<RowErrorCase> {};

// The request is refused with its error and changes nothing: the state stays, no module takes a
// command.
TEST_P(CampaignRowErrorTest, RefusesWithTheErrorAndChangesNothing) {
  test::WriteFileBytes("bad.txt", "MODE VF4\nCHAN1:BOGUS 5\nWAIT 1\nCHAN1:IMP:ATT 99\n");
  test::WriteFileBytes("inner.txt", "MODE VF4\nCAMP:STAT?\n");
  test::WriteFileBytes("sweep.txt", kSweep);
  ASSERT_EQ(symlink("sweep.txt", "link.txt"), 0);
  ASSERT_EQ(mkdir("folder.txt", 0755), 0);
  const std::string state = GetParam().state;
  if (state != "idle") {
    EXPECT_EQ(Run("CAMP:LOAD \"sweep.txt\""), "-");
  }
  if (state == "running") {
    EXPECT_EQ(Run("CAMP:RUN"), "-");
  }
  const std::string before = Run("CAMP:STAT?");
  for (auto& module : rig->module) module.ClearLogs();

  EXPECT_EQ(Run(GetParam().line), "-");
  EXPECT_EQ(rig->Errors(), Strings{GetParam().error});
  EXPECT_EQ(Run("CAMP:STAT?"), before);
  EXPECT_TRUE(rig->ModulesTookNothing());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CampaignRowErrorTest,
    ::testing::Values(
        RowErrorCase{"RunWithoutACampaign", "idle", "CAMP:RUN",
                     "-221,\"Settings conflict;no campaign is loaded\""},
        RowErrorCase{"RunWhileRunning", "running", "CAMP:RUN",
                     "-221,\"Settings conflict;a campaign run is under way\""},
        RowErrorCase{"PauseOutsideARun", "loaded", "CAMP:PAUS",
                     "-221,\"Settings conflict;no campaign runs\""},
        RowErrorCase{"ContinueWhenNotPaused", "running", "CAMP:CONT",
                     "-221,\"Settings conflict;no campaign is paused\""},
        RowErrorCase{"StopOutsideARun", "loaded", "CAMP:STOP",
                     "-221,\"Settings conflict;no campaign run is under way\""},
        RowErrorCase{"LoadWhileRunning", "running", "CAMP:LOAD \"sweep.txt\"",
                     "-221,\"Settings conflict;a campaign run is under way\""},
        RowErrorCase{"LoadAMissingFile", "loaded", "CAMP:LOAD \"missing.txt\"",
                     "-256,\"File name not found;missing.txt\""},
        RowErrorCase{"LoadARefusedFile", "loaded", "CAMP:LOAD \"bad.txt\"",
                     "-224,\"Illegal parameter value;line 2: Undefined header (errors: 2)\""},
        RowErrorCase{"LoadACampaignCommandInside", "idle", "CAMP:LOAD 'inner.txt'",
                     "-224,\"Illegal parameter value;line 2: CAMPaign commands do not run inside "
                     "a campaign\""},
        RowErrorCase{"LoadFromAnotherFolder", "idle", "CAMP:LOAD \"../sweep.txt\"", kNotAPlainName},
        RowErrorCase{"LoadByAPath", "idle", "CAMP:LOAD \"/tmp/sweep.txt\"", kNotAPlainName},
        RowErrorCase{"LoadAnotherExtension", "idle", "CAMP:LOAD \"mirel.ini\"", kNotAPlainName},
        RowErrorCase{"LoadASymbolicLink", "idle", "CAMP:LOAD \"link.txt\"",
                     "-224,\"Illegal parameter value;link.txt: a symbolic link\""},
        RowErrorCase{"LoadAFolder", "loaded", "CAMP:LOAD \"folder.txt\"",
                     "-224,\"Illegal parameter value;folder.txt: not a regular file\""},
        RowErrorCase{"LoadWithoutAName", "idle", "CAMP:LOAD",
                     "-109,\"Missing parameter;parameter 1 is missing\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
  const char* line;
  std::optional<std::string> refusal;
};

TEST_F(ProgramCampaignTest, ALineIsCheckedByTheCommandTableWithoutRunning) {
  const CheckCase cases[] = {
      {"MODE VF4", std::nullopt},
      {"chan2:imp:att 20 db;NOIS:STAT ON;:CHAN2:IMP:APPL", std::nullopt},
      {"CHAN1:IMP:ATT? MAX", std::nullopt},
      {"*CLS;*OPC?", std::nullopt},
      {"CHAN1:BOGUS 5", "Undefined header"},
      {"CHAN3:IMP:ATT 5", "Header suffix out of range"},
      {"CHAN1:IMP:ATT 99", "Data out of range;parameter 1"},
      {"CHAN1:IMP:ATT 20 HZ", "Suffix not allowed;parameter 1"},
      {"MODE VF9", "Illegal parameter value;parameter 1"},
      {"CHAN1:IMP:ATT 20;BOGUS", "Undefined header"},
      {"CAMPaign:STOP", "CAMPaign commands do not run inside a campaign"},
      {"MODE VF4;:camp:stat?", "CAMPaign commands do not run inside a campaign"},
  };
  for (const CheckCase& row : cases) EXPECT_EQ(Campaign().Check(row.line), row.refusal) << row.line;
  EXPECT_TRUE(rig->ModulesTookNothing());
  EXPECT_EQ(rig->window->OperatingMode, OperatingMode::PSTN);
}

// ---------------------------------------------------------------------------------------------
// Pause and stop, in the middle of a step's lines and of a dwell.

enum class When { kApplying, kDwelling };

class CampaignRequestTest : public ProgramCampaignTest, public ::testing::WithParamInterface<When> {
 protected:
  // Starts the sweep and brings it to the moment: its first step's first line ran and the others
  // wait, or the step was applied and its dwell has half gone. The clock's tick at the start.
  uint32_t StartAndReachTheMoment() {
    if (GetParam() == When::kApplying) LetLinesRun(1);
    const uint32_t start = Start();
    rig->RunEvents(GetParam() == When::kApplying ? 100 : kDwellMs / 2);
    EXPECT_EQ(Campaign().Applying(), GetParam() == When::kApplying);
    return start;
  }
  // Lets the waiting lines run, so that the step is applied.
  void FinishApplying() {
    OpenTheGate();
    rig->RunEvents(ProgramCampaign::kRetryMs);
    EXPECT_FALSE(Campaign().Applying());
  }
};

// A stop asked for while a step's lines are applied takes effect once they all are: the settings
// in force are those of the whole step, and the protocol and the desk say so.
TEST_P(CampaignRequestTest, AStopLeavesTheSettingsOfTheStepApplied) {
  StartAndReachTheMoment();
  Item("CampaignStop").Click();
  if (GetParam() == When::kApplying) {
    EXPECT_EQ(Run("CAMP:STAT?;:STAT:OPER:COND?"), "1,3,RUNNING;256");
    FinishApplying();
  }
  EXPECT_EQ(Run("CAMP:STAT?;:STAT:OPER:COND?"), "1,3,STOPPED;0");
  rig->RunEvents(3 * kDwellMs);
  EXPECT_EQ(Run("CAMP:STAT?;:CHAN1:IMP:ATT?"), "1,3,STOPPED;10");
  const Strings lines = CampaignLines();
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[3], "Сценарий: остановлен на шаге 1 из 3, в силе установки шага 1");
  EXPECT_EQ(Report().steps.back().result, campaign::StepResult::kStopped);
  MainForm& form = rig->window->Form;
  EXPECT_EQ(form.CampaignStep().Text(), "sweep.txt: остановлен на шаге 1 из 3");
  EXPECT_EQ(form.CampaignLeft().Text(), "в силе шаг 1");
  EXPECT_EQ(EnabledItems(), (Strings{"CampaignOpen", "CampaignRun"}));
}

// A pause keeps what is left of the dwell, however long it lasts, and moves the next step by it;
// asked for while the step's lines are applied it takes effect once they all are.
TEST_P(CampaignRequestTest, APauseKeepsWhatIsLeftOfTheDwell) {
  const uint32_t start = StartAndReachTheMoment();
  Item("CampaignPause").Click();
  if (GetParam() == When::kApplying) {
    EXPECT_EQ(Run("CAMP:STAT?"), "1,3,RUNNING");
    FinishApplying();
  }
  EXPECT_EQ(Run("CAMP:STAT?;:STAT:OPER:COND?"), "1,3,PAUSED;256");
  EXPECT_EQ(EnabledItems(), (Strings{"CampaignContinue", "CampaignStop"}));
  EXPECT_EQ(rig->window->Form.CampaignStep().Text(), "sweep.txt: пауза на шаге 1 из 3");
  const int64_t pausedAt = static_cast<uint32_t>(rig->clock.Ticks() - start);
  const size_t took = rig->module[0].Commands().size();
  rig->RunEvents(60000);
  EXPECT_EQ(Run("CAMP:STAT?"), "1,3,PAUSED");
  EXPECT_EQ(rig->module[0].Commands().size(), took);

  const int64_t continuedAt = static_cast<uint32_t>(rig->clock.Ticks() - start);
  Item("CampaignContinue").Click();
  EXPECT_EQ(EnabledItems(), (Strings{"CampaignPause", "CampaignStop"}));
  RunToTheEnd();
  EXPECT_EQ(Run("CAMP:STAT?"), "3,3,FINISHED");
  ASSERT_EQ(Report().steps.size(), 3u);
  const campaign::StepRecord& second = Report().steps[1];
  EXPECT_EQ(second.scheduledMs, kDwellMs + continuedAt - pausedAt);
  EXPECT_EQ(second.startedMs, second.scheduledMs);
  EXPECT_EQ(Report().steps[2].startedMs, second.scheduledMs + kDwellMs);
}

INSTANTIATE_TEST_SUITE_P(Moments, CampaignRequestTest,
                         ::testing::Values(When::kApplying, When::kDwelling), [](const auto& info) {
                           return info.param == When::kApplying ? "InAStep" : "InADwell";
                         });

// ---------------------------------------------------------------------------------------------
// The operator beside a run.

// ТЧ-A's dialog of VF4, the attenuation typed and set.
void ScriptAttenuation(test::RemoteWindow& rig, const char* dB) {
  rig.operatorServices.ScriptDialog(
      {test::Act::Type("AttValue_dB", dB), test::Act::Click("Установить и закрыть")});
}

TEST_F(ProgramCampaignTest, AnOperatorsChangeInADwellIsRecorded) {
  Start();
  rig->RunEvents(kDwellMs / 2);
  ScriptAttenuation(*rig, "15");
  rig->Click("Button26");
  EXPECT_EQ(rig->operatorServices.ShownDialogs().size(), 1u);
  EXPECT_EQ(CampaignLines().back(),
            "Сценарий: изменение оператором на шаге 1 из 3: параметры ТЧ-A");
  EXPECT_EQ(Run("CAMP:STAT?;:CHAN1:IMP:ATT?"), "1,3,RUNNING;15");
  RunToTheEnd();
  ASSERT_EQ(Report().steps.size(), 3u);
  const campaign::StepRecord& first = Report().steps[0];
  ASSERT_EQ(first.operatorChanges.size(), 1u);
  EXPECT_EQ(first.operatorChanges[0].text, "параметры ТЧ-A");
  EXPECT_GT(first.operatorChanges[0].atMs, *first.appliedMs);
  EXPECT_LT(first.operatorChanges[0].atMs, first.endedMs);
  EXPECT_TRUE(Report().steps[1].operatorChanges.empty());
  // The report files hold it too.
  const nlohmann::json json =
      nlohmann::json::parse(test::ReadFileBytes(Campaign().LastReport()->json));
  EXPECT_EQ(json["steps"][0]["operator_changes"][0]["text"], "параметры ТЧ-A");
}

// A block button pressed while a step is applied waits until the step is; then its dialog opens,
// and what the operator sets is a change beside the run.
TEST_F(ProgramCampaignTest, AnOperatorsClickWaitsWhileAStepIsApplied) {
  LetLinesRun(1);
  Start();
  rig->RunEvents(100);
  ASSERT_TRUE(Campaign().Applying());
  ScriptAttenuation(*rig, "15");
  rig->Click("Button26");
  rig->RunEvents(100);
  EXPECT_EQ(rig->operatorServices.ShownDialogs(), Strings{});

  OpenTheGate();
  rig->RunEvents(ProgramCampaign::kRetryMs);
  EXPECT_EQ(rig->operatorServices.ShownDialogs().size(), 1u);
  EXPECT_EQ(Run("CHAN1:IMP:ATT?"), "15");
  const Strings lines = CampaignLines();
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[3], "Сценарий: изменение оператором на шаге 1 из 3: параметры ТЧ-A");
  ASSERT_EQ(Report().steps[0].operatorChanges.size(), 1u);
  EXPECT_GE(Report().steps[0].operatorChanges[0].atMs, *Report().steps[0].appliedMs);
}

// ---------------------------------------------------------------------------------------------
// The report files.

TEST_F(ProgramCampaignTest, TheReportFilesHoldEveryStepWithItsTimesAndProtocolLines) {
  Start();
  RunToTheEnd();
  const std::optional<campaign::ReportFiles> files = Campaign().LastReport();
  ASSERT_TRUE(files);
  EXPECT_EQ(CampaignLines().back(),
            "Сценарий: отчёт записан в файлы " + files->csv + " и " + files->json);

  // The protocol's lines of each step: from its own line (the first step's from the start's) up
  // to the next step's.
  const ProtocolLines& protocol = rig->protocol.Lines();
  std::vector<Strings> stepLines;
  for (const std::string_view line : protocol) {
    const std::string text(line.substr(21));
    if (text.starts_with("Сценарий: запуск") ||
        (text.starts_with("Сценарий: шаг ") && !stepLines.empty() && stepLines.back().size() > 1))
      stepLines.emplace_back();
    if (text.starts_with("Сценарий: отчёт записан")) break;
    if (!stepLines.empty()) stepLines.back().emplace_back(line);
  }
  ASSERT_EQ(stepLines.size(), 3u);

  const auto records = campaign::test::ParseCsv(test::ReadFileBytes(files->csv));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (Strings{"step", "lines", "description", "commands", "dwell_ms",
                                 "scheduled", "started", "applied", "ended", "result", "detail",
                                 "protocol_lines", "operator_changes"}));
  const nlohmann::json json = nlohmann::json::parse(test::ReadFileBytes(files->json));
  EXPECT_EQ(json["campaign"], "sweep.txt");
  EXPECT_EQ(json["state"], "finished");
  EXPECT_EQ(json["total_steps"], 3);
  ASSERT_EQ(json["steps"].size(), 3u);
  std::string endOfLast;
  for (size_t step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const Strings& record = records[step + 1];
    ASSERT_EQ(record.size(), records[0].size());
    EXPECT_EQ(record[0], std::to_string(step + 1));
    EXPECT_EQ(record[3], std::string(step == 0 ? "MODE VF4\n" : "") + "CHAN1:IMP:ATT " +
                             std::to_string(10 * (step + 1)) + "\nCHAN1:IMP:APPL");
    EXPECT_EQ(record[4], "5000");
    EXPECT_EQ(record[9], "ok");
    // ISO 8601 times of one offset, in their order.
    EXPECT_LE(endOfLast, record[5]);
    EXPECT_LE(record[5], record[6]);
    EXPECT_LE(record[6], record[7]);
    EXPECT_LE(record[7], record[8]);
    endOfLast = record[8];
    EXPECT_EQ(campaign::test::Split(record[11], '\n'), stepLines[step]);
    const nlohmann::json& member = json["steps"][step];
    for (size_t column = 5; column <= 8; ++column)
      EXPECT_EQ(member[records[0][column]], record[column]) << records[0][column];
    EXPECT_EQ(member["protocol_lines"].get<Strings>(), stepLines[step]);
  }
}

// ---------------------------------------------------------------------------------------------
// The desk.

TEST_F(ProgramCampaignTest, TheDeskOpensCampaignsOfTheWorkingFolder) {
  MainForm& form = rig->window->Form;
  EXPECT_EQ(EnabledItems(), Strings{"CampaignOpen"});
  EXPECT_EQ(form.CampaignStep().Text(), "");
  EXPECT_FALSE(form.CampaignProgress().Visible());

  test::WriteFileBytes("sweep.txt", kSweep);
  rig->operatorServices.AnswerFileDialog(folder.Path() + "/sweep.txt");
  Item("CampaignOpen").Click();
  EXPECT_EQ(Run("CAMP:STAT?"), "0,3,LOADED");
  EXPECT_EQ(rig->operatorServices.FileDialogs().back().options.filter,
            "Сценарии (*.txt)|*.txt|Все файлы (*.*)|*.*");
  EXPECT_EQ(form.CampaignStep().Text(), "sweep.txt: шагов 3");
  EXPECT_EQ(form.CampaignLeft().Text(), "длительность 0:00:15");
  EXPECT_TRUE(form.CampaignProgress().Visible());
  EXPECT_EQ(EnabledItems(), (Strings{"CampaignOpen", "CampaignRun"}));
  EXPECT_EQ(CampaignLines(),
            Strings{"Сценарий: загружен «sweep.txt», шагов: 3, длительность 15 с"});

  test::WriteFileBytes("bad.txt", "MODE VF4\nCHAN1:BOGUS 5\n");
  rig->operatorServices.AnswerFileDialog(folder.Path() + "/bad.txt");
  Item("CampaignOpen").Click();
  rig->operatorServices.AnswerFileDialog("/tmp/sweep.txt");
  Item("CampaignOpen").Click();
  const std::vector<test::ShownMessage> messages = rig->operatorServices.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, "Mirel");
  EXPECT_EQ(messages[0].text, "Сценарий «bad.txt» не принят:\nline 2: Undefined header");
  EXPECT_EQ(messages[1].text,
            "Сценарий открывается только из рабочей папки программы:\n" + folder.Path());
  EXPECT_EQ(CampaignLines().back(), "Сценарий: не принят «bad.txt»: line 2: Undefined header");
  EXPECT_EQ(Run("CAMP:STAT?"), "0,3,LOADED");
  EXPECT_EQ(form.CampaignStep().Text(), "sweep.txt: шагов 3");
}

// The campaign the demo's working folder and the package ship, as the command table checks it.
TEST_F(ProgramCampaignTest, TheShippedCampaignIsAccepted) {
  std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / "noise.txt", "noise.txt");
  EXPECT_EQ(Run("CAMP:LOAD \"noise.txt\";:SYST:ERR?"), "0,\"No error\"");
  EXPECT_EQ(Run("CAMP:STAT?"), "0,12,LOADED");
  EXPECT_EQ(CampaignLines(),
            Strings{"Сценарий: загружен «noise.txt», шагов: 12, длительность 60 с"});
}

struct StripCase {
  campaign::Progress progress;
  int64_t durationMs;
  std::string file;
  CampaignStrip strip;
};

TEST(CampaignStripTest, ShowsTheFileTheStepTheTimeGoneAndTheTimeLeft) {
  using S = CampaignState;
  const StripCase cases[] = {
      {{S::kIdle, 0, 0, 0}, 0, "", {}},
      {{S::kLoaded, 0, 20, 3600000},
       3600000,
       "noise.txt",
       {"noise.txt: шагов 20", 0, "длительность 1:00:00"}},
      {{S::kRunning, 3, 20, 2700001},
       3600000,
       "noise.txt",
       {"noise.txt: шаг 3 из 20", 249, "осталось 0:45:01"}},
      {{S::kPaused, 3, 20, 999},
       3600000,
       "noise.txt",
       {"noise.txt: пауза на шаге 3 из 20", 999, "осталось 0:00:01"}},
      {{S::kRunning, 2, 4, 0}, 0, "zero.txt", {"zero.txt: шаг 2 из 4", 500, "осталось 0:00:00"}},
      {{S::kStopped, 5, 20, 0},
       3600000,
       "noise.txt",
       {"noise.txt: остановлен на шаге 5 из 20", 250, "в силе шаг 5"}},
      {{S::kFinished, 20, 20, 0},
       3600000,
       "noise.txt",
       {"noise.txt: завершён, шагов 20", 1000, ""}},
      {{S::kFailed, 1, 4, 0},
       3600000,
       "noise.txt",
       {"noise.txt: прерван на шаге 1 из 4", 250, "", kRed}},
      {{S::kRunning, 100, 200, 360000000},
       720000000,
       "аттенюатор и шум по очереди.txt",
       {"аттенюатор и шум по оче…: шаг 100 из 200", 500, "осталось 100:00:00"}},
  };
  for (const StripCase& row : cases) {
    const CampaignStrip strip = CampaignStripOf(row.progress, row.file, row.durationMs);
    EXPECT_EQ(strip.step, row.strip.step);
    EXPECT_EQ(strip.progress, row.strip.progress) << row.strip.step;
    EXPECT_EQ(strip.left, row.strip.left);
    EXPECT_EQ(strip.color, row.strip.color) << row.strip.step;
  }
}

// ---------------------------------------------------------------------------------------------
// The program's end.

class CampaignShutDownTest : public ProgramCampaignTest,
                             public ::testing::WithParamInterface<When> {};

// The shut-down ends the run under way and writes its report before the protocol's last line.
TEST_P(CampaignShutDownTest, EndsTheRunAndWritesItsReport) {
  if (GetParam() == When::kApplying) LetLinesRun(1);
  Start();
  rig->RunEvents(GetParam() == When::kApplying ? 100 : kDwellMs / 2);
  rig->window->Form.Close();
  EXPECT_EQ(rig->exitCodes, std::vector<int>{kExitOperator});
  const Strings lines = rig->NewLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "Завершение работы программы Mirel");
  const Strings campaignLines = CampaignLines();
  ASSERT_EQ(campaignLines.size(), 5u) << testing::PrintToString(campaignLines);
  EXPECT_EQ(campaignLines[3],
            GetParam() == When::kApplying
                ? "Сценарий: прерван на шаге 1 из 3: строка 3 «CHAN1:IMP:ATT 10»: ошибка -200, "
                  "Execution error;the program is closing"
                : "Сценарий: остановлен на шаге 1 из 3, в силе установки шага 1");
  ASSERT_TRUE(Campaign().LastReport());
  EXPECT_NE(test::ReadFileBytes(Campaign().LastReport()->csv), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, CampaignShutDownTest,
                         ::testing::Values(When::kApplying, When::kDwelling), [](const auto& info) {
                           return info.param == When::kApplying ? "InAStep" : "InADwell";
                         });

struct RunToEndCase {
  const char* name;
  const char* text;
  bool stopByASignal;
  ExitCode code;
  const char* reason;
};
void PrintTo(const RunToEndCase& row, std::ostream* out) { *out << row.name; }

class RunToEndTest : public ProgramCampaignTest,
                     public ::testing::WithParamInterface<RunToEndCase> {};

// A run to its end closes the program with the code of how the run ended.
TEST_P(RunToEndTest, ClosesTheProgramWithTheRunsExitCode) {
  test::WriteFileBytes("sweep.txt", GetParam().text);
  Campaign().RunToEnd("sweep.txt");
  if (GetParam().stopByASignal) {
    rig->RunEvents(kDwellMs / 2);
    Campaign().StopAndClose();
  }
  for (int second = 0; second < 600 && rig->exitCodes.empty(); ++second) rig->RunEvents(1000);
  EXPECT_EQ(rig->exitCodes, std::vector<int>{GetParam().code});
  EXPECT_EQ(rig->window->Form.CloseReason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunToEndTest,
    ::testing::Values(RunToEndCase{"EveryStepApplied", kSweep, false, kExitOperator,
                                   "campaign sweep.txt finished"},
                      RunToEndCase{"Refused", "MODE VF4\nWAIT x\n", false, kExitCampaignRefused,
                                   "campaign refused: line 2: \"x\" is not a number"},
                      RunToEndCase{"AStepFailed", "MODE VF4\nWAIT 1\nCHAN1:STAT:APPL\n", false,
                                   kExitCampaignFailed, "campaign sweep.txt failed"},
                      RunToEndCase{"StoppedByASignal", kSweep, true, kExitCampaignStopped,
                                   "campaign sweep.txt stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal during the module start-up, before the run to its end could start: nothing ran.
TEST_F(ProgramCampaignTest, ASignalBeforeTheRunStartedClosesTheProgramAsStopped) {
  Campaign().StopAndClose();
  EXPECT_EQ(rig->exitCodes, std::vector<int>{kExitCampaignStopped});
  EXPECT_EQ(rig->window->Form.CloseReason(), "stopped before the campaign started");
  EXPECT_FALSE(Campaign().LastReport());
}

TEST(CampaignExitCodeTest, AReportNotWrittenOutweighsTheRun) {
  EXPECT_EQ(CampaignExitCode(CampaignState::kFinished, false), kExitReportNotWritten);
  EXPECT_EQ(CampaignExitCode(CampaignState::kFailed, false), kExitReportNotWritten);
}

}  // namespace
}  // namespace mirel::remote
