#include "protocol/protocol_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace mirel {
namespace {

TEST(FormatProtocolLineTest, DateTimeAndText) {
  const std::tuple<LocalTime, std::string, std::string> rows[] = {
      {{2000, 2, 1, 9, 5, 3},
       "Запуск программы Mirel",
       "01.02.2000 09:05:03  Запуск программы Mirel"},
      {{2000, 3, 5, 14, 7, 9}, "", "05.03.2000 14:07:09  "},
      {{2024, 12, 31, 23, 59, 59}, "  x ", "31.12.2024 23:59:59    x "}};
  for (const auto& [time, text, line] : rows) EXPECT_EQ(FormatProtocolLine(time, text), line);
}

class ProtocolLogTest : public ::testing::Test {
 protected:
  ProtocolLogTest() {
    char pattern[] = "/tmp/mirel_protocol_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder_ = made != nullptr ? made : "/nonexistent";
    clock_.SetNow({2000, 2, 1, 9, 5, 3});
  }
  ~ProtocolLogTest() override { std::filesystem::remove_all(folder_); }

  std::string Path() const { return folder_ + "/Protocol.txt"; }
  std::string FileBytes() const {
    std::ifstream in(Path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  ManualClock clock_;
  std::string folder_;
};

TEST_F(ProtocolLogTest, EachRunIsSetApartAndStoredInCp1251) {
  {
    ProtocolLog log(clock_, Path());
    log.OpenFile();
    EXPECT_TRUE(log.FileOpen());
    log.WriteProtocol("Я");
  }
  {
    ProtocolLog log(clock_, Path());
    log.OpenFile();
    log.WriteProtocol("ok");
    log.CloseFile();
  }
  const std::string stamp = "01.02.2000 09:05:03  ";
  EXPECT_EQ(FileBytes(), "\r\r\n" + stamp + "\xDF\r\n" + "\r\r\n" + stamp + "ok\r\n");
}

TEST_F(ProtocolLogTest, WindowModelKeepsEveryLineAlsoAfterTheFileIsClosed) {
  ProtocolLog log(clock_, Path());
  std::vector<std::string> heard;
  log.SetLineListener([&](const std::string& line) { heard.push_back(line); });
  log.OpenFile();
  log.WriteProtocol("first");
  log.CloseFile();
  log.CloseFile();
  log.WriteProtocol("second");
  const std::vector<std::string> expected = {"01.02.2000 09:05:03  first",
                                             "01.02.2000 09:05:03  second"};
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(FileBytes(), "\r\r\n01.02.2000 09:05:03  first\r\n");
}

TEST_F(ProtocolLogTest, UnopenableFileLeavesTheWindowWorking) {
  ProtocolLog log(clock_, folder_ + "/missing/Protocol.txt");
  log.OpenFile();
  EXPECT_FALSE(log.FileOpen());
  log.WriteProtocol("line");
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ProtocolLogTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  {
    ProtocolLog log(clock_, Path());
    log.OpenFile();
    log.WriteProtocol(
        "a\xE2\x82\xAC\xF0\x9F\x98\x80"
        "b\xC3");  // euro is in CP1251, emoji not
  }
  EXPECT_EQ(FileBytes(), "\r\r\n01.02.2000 09:05:03  a\x88?b?\r\n");
}

}  // namespace
}  // namespace mirel
