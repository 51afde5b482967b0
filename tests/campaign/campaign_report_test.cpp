#include "campaign/campaign_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "campaign_host.h"
#include "platform/errno_text.h"
#include "report_csv.h"
#include "support/temp_dir.h"

namespace mirel::campaign {
namespace {

using test::CampaignHostDouble;
using test::kStartTime;
using test::ParseCsv;
using test::Split;

struct IsoCase {
  WallTime start;
  int64_t elapsedMs;
  const char* expected;
};

TEST(IsoTimeTest, WritesTheInstantInTheStartsOffset) {
  const IsoCase cases[] = {
      {kStartTime, 0, "2026-12-31T04:10:05.123+03:00"},
      {kStartTime, 999, "2026-12-31T04:10:06.122+03:00"},
      {kStartTime, 71394877, "2027-01-01T00:00:00.000+03:00"},
      {{.unixMs = kStartTime.unixMs, .utcOffsetMinutes = 0}, 0, "2026-12-31T01:10:05.123+00:00"},
      {{.unixMs = kStartTime.unixMs, .utcOffsetMinutes = -330}, 0, "2026-12-30T19:40:05.123-05:30"},
      {{.unixMs = 0, .utcOffsetMinutes = 0}, -1, "1969-12-31T23:59:59.999+00:00"},
  };
  for (const IsoCase& row : cases) {
    EXPECT_EQ(IsoTime(row.start, row.elapsedMs), row.expected);
  }
}

// A run of three steps: a sweep, an operator's change in the first dwell, a late second step, a
// command with a comma and quotes, and a stop in the last dwell.
class CampaignReportTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.defaultCostMs = 7;
    host_.costMs["CHAN1:IMP:ATT 10"] = 300;
    Campaign campaign = test::CampaignOf(
        "MODE VF4\n"
        "SWEEP CHAN1:IMP:ATT 0 10 10  # attenuation\n"
        "  CHAN1:IMP:APPL\n"
        "  WAIT 0.25\n"
        "END\n"
        "CHAN1:STAT:NUMB \"1,2\"\n"
        "WAIT 1\n");
    campaign.fileName = "sweep.txt";
    ASSERT_TRUE(host_.runner.Load(std::move(campaign)));
    ASSERT_TRUE(host_.runner.Start());
    host_.RunUntil(100);
    ASSERT_TRUE(host_.runner.RecordOperatorChange("ТЧ канала A: \"шум\" включён"));
    host_.RunUntil(700);
    ASSERT_TRUE(host_.runner.Stop());
  }

  const CampaignReport& Report() const { return host_.runner.Report(); }

  CampaignHostDouble host_;
};

TEST_F(CampaignReportTest, CsvHasARowPerStepWithItsSettingsTimesAndLines) {
  const std::vector<std::vector<std::string>> records = ParseCsv(ReportCsv(Report()));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0],
            (std::vector<std::string>{"step", "lines", "description", "commands", "dwell_ms",
                                      "scheduled", "started", "applied", "ended", "result",
                                      "detail", "protocol_lines", "operator_changes"}));
  const std::vector<std::vector<std::string>> columns = {
      {"1", "1 2 3 4", "CHAN1:IMP:ATT 0", "MODE VF4\nCHAN1:IMP:ATT 0\nCHAN1:IMP:APPL", "250"},
      {"2", "2 3 4", "CHAN1:IMP:ATT 10", "CHAN1:IMP:ATT 10\nCHAN1:IMP:APPL", "250"},
      {"3", "6 7", "", "CHAN1:STAT:NUMB \"1,2\"", "1000"},
  };
  const std::vector<std::string> results = {"ok", "late", "stopped"};
  for (size_t row = 1; row < records.size(); ++row) {
    const std::vector<std::string>& record = records[row];
    const StepRecord& step = Report().steps[row - 1];
    ASSERT_EQ(record.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 5), columns[row - 1]);
    // One offset and format throughout, so the text's order is the order in time.
    EXPECT_LE(record[5], record[6]);
    EXPECT_LE(record[6], record[7]);
    EXPECT_LE(record[7], record[8]);
    if (row + 1 < records.size()) {
      EXPECT_EQ(record[8], records[row + 1][6]);
    }
    EXPECT_EQ(record[6], IsoTime(kStartTime, step.startedMs));
    EXPECT_EQ(record[9], results[row - 1]);
    EXPECT_EQ(Split(record[11], '\n'), step.protocolLines);
  }
  EXPECT_EQ(records[1][6], "2026-12-31T04:10:05.123+03:00");
  EXPECT_EQ(records[2][10], "late by 57 ms");
  EXPECT_EQ(records[3][5], "2026-12-31T04:10:05.623+03:00");
  EXPECT_EQ(records[3][6], "2026-12-31T04:10:05.680+03:00");
  EXPECT_EQ(records[1][12], "2026-12-31T04:10:05.223+03:00 ТЧ канала A: \"шум\" включён");
  EXPECT_EQ(Split(records[1][11], '\n').back(),
            "Сценарий: изменение оператором на шаге 1 из 3: ТЧ канала A: \"шум\" включён");
  EXPECT_EQ(Split(records[3][11], '\n').back(),
            "Сценарий: остановлен на шаге 3 из 3, в силе установки шага 3");
}

TEST_F(CampaignReportTest, JsonHoldsTheSameRows) {
  const nlohmann::json document = nlohmann::json::parse(ReportJson(Report()));
  EXPECT_EQ(document["campaign"], "sweep.txt");
  EXPECT_EQ(document["started"], "2026-12-31T04:10:05.123+03:00");
  EXPECT_EQ(document["ended"], IsoTime(kStartTime, 700));
  EXPECT_EQ(document["state"], "stopped");
  EXPECT_EQ(document["total_steps"], 3);
  const nlohmann::json& steps = document["steps"];
  ASSERT_EQ(steps.size(), 3u);
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepRecord& step = Report().steps[i];
    EXPECT_EQ(steps[i]["step"], i + 1);
    EXPECT_EQ(steps[i]["dwell_ms"], step.step.dwellMs);
    EXPECT_EQ(steps[i]["started"], IsoTime(kStartTime, step.startedMs));
    EXPECT_EQ(steps[i]["protocol_lines"].get<std::vector<std::string>>(), step.protocolLines);
  }
  EXPECT_EQ(steps[0]["lines"].get<std::vector<int>>(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(steps[2]["commands"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"CHAN1:STAT:NUMB \"1,2\""}));
  EXPECT_EQ(steps[0]["operator_changes"],
            nlohmann::json::parse(R"([{"time": "2026-12-31T04:10:05.223+03:00",
                                       "text": "ТЧ канала A: \"шум\" включён"}])"));
  EXPECT_EQ(steps[1]["result"], "late");
  EXPECT_EQ(steps[1]["detail"], "late by 57 ms");
  EXPECT_EQ(steps[2]["result"], "stopped");
}

TEST(CampaignReportJsonTest, EscapesControlCharactersAndReplacesBrokenUtf8) {
  CampaignReport report;
  report.steps.push_back(StepRecord{.number = 1, .protocolLines = {"a\x01\tb", "Сбой \xFF"}});
  const std::string json = ReportJson(report);
  EXPECT_NE(json.find(R"("a\u0001\tb")"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Сбой \xEF\xBF\xBD\""), std::string::npos) << json;
  EXPECT_EQ(nlohmann::json::parse(json)["steps"][0]["applied"], nullptr);
}

class WriteReportTest : public testing::Test {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  mirel::test::TempDir folder_;
};

TEST_F(WriteReportTest, NamesTheFilesAfterTheCampaignAndNeverOverwrites) {
  CampaignReport report{.campaignFile = "sweep.txt", .start = kStartTime};
  std::string error;
  const std::optional<ReportFiles> first = WriteReport(report, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(first->csv, "sweep-20261231-041005.csv");
  EXPECT_EQ(first->json, "sweep-20261231-041005.json");
  EXPECT_EQ(mirel::test::ReadFileBytes(first->csv), ReportCsv(report));
  EXPECT_EQ(mirel::test::ReadFileBytes(first->json), ReportJson(report));

  mirel::test::WriteFileBytes("sweep-20261231-041005-2.json", "kept");
  report.steps.push_back(StepRecord{.number = 1});
  const std::optional<ReportFiles> second = WriteReport(report, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->csv, "sweep-20261231-041005-3.csv");
  EXPECT_EQ(mirel::test::ReadFileBytes(first->csv),
            ReportCsv(CampaignReport{.campaignFile = "sweep.txt", .start = kStartTime}));
  EXPECT_EQ(mirel::test::ReadFileBytes("sweep-20261231-041005-2.json"), "kept");

  report.campaignFile.clear();
  const std::optional<ReportFiles> fromText = WriteReport(report, error);
  ASSERT_TRUE(fromText) << error;
  EXPECT_EQ(fromText->json, "campaign-20261231-041005.json");
  EXPECT_EQ(Names(), (std::vector<std::string>{
                         "campaign-20261231-041005.csv", "campaign-20261231-041005.json",
                         "sweep-20261231-041005-2.json", "sweep-20261231-041005-3.csv",
                         "sweep-20261231-041005-3.json", "sweep-20261231-041005.csv",
                         "sweep-20261231-041005.json"}));
}

TEST_F(WriteReportTest, SaysWhyAFileCannotBeWritten) {
  const CampaignReport report{.campaignFile = "missing/x.txt", .start = kStartTime};
  std::string error;
  EXPECT_FALSE(WriteReport(report, error));
  EXPECT_EQ(error, "missing/x-20261231-041005.csv: " + ErrnoText(ENOENT));
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace mirel::campaign
