#include "protocol/protocol_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/name_kinds.h"
#include "support/temp_dir.h"

namespace mirel {
namespace {

using test::ReadFileBytes;
using Strings = std::vector<std::string>;

constexpr LocalTime kFirstFebruary{2000, 2, 1, 9, 5, 3};
const std::string kStamp = "01.02.2000 09:05:03  ";
const std::string kSeparator = "\r\r\n";
// "Запуск программы Mirel" in code page 1251.
const std::string kStartTextCp1251 =
    "\xC7\xE0\xEF\xF3\xF1\xEA \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB Mirel";

struct LineCase {
  LocalTime time;
  std::string text;
  std::string line;
  friend void PrintTo(const LineCase& row, std::ostream* out) { *out << row.line; }
};

class FormatProtocolLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FormatProtocolLineTest, PutsDateAndTimeBeforeTheText) {
  EXPECT_EQ(FormatProtocolLine(GetParam().time, GetParam().text), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatProtocolLineTest,
    testing::Values(LineCase{kFirstFebruary, "Запуск программы Mirel",
                             "01.02.2000 09:05:03  Запуск программы Mirel"},
                    LineCase{kFirstFebruary, "", "01.02.2000 09:05:03  "},
                    LineCase{{2099, 12, 31, 23, 59, 59},
                             "  text kept as is ",
                             "31.12.2099 23:59:59    text kept as is "},
                    LineCase{{2024, 10, 5, 0, 0, 0}, "a\nb", "05.10.2024 00:00:00  a\nb"}));

class ProtocolLogTest : public testing::Test {
 protected:
  ProtocolLogTest() { clock_.SetNow(kFirstFebruary); }

  static Strings Lines(const ProtocolLog& log) { return {log.Lines().begin(), log.Lines().end()}; }

  test::TempDir folder_;
  ManualClock clock_;
};

TEST_F(ProtocolLogTest, NewFileStartsWithTheSeparatorAndHoldsCp1251Lines) {
  ProtocolLog log(clock_);
  log.OpenFile();
  ASSERT_TRUE(log.FileOpen());
  log.WriteProtocol("Запуск программы Mirel");
  log.WriteProtocol("");
  log.CloseFile();
  EXPECT_EQ(ReadFileBytes("Protocol.txt"),
            kSeparator + kStamp + kStartTextCp1251 + "\r\n" + kStamp + "\r\n");
  EXPECT_EQ(Lines(log), (Strings{kStamp + "Запуск программы Mirel", kStamp}));
}

TEST_F(ProtocolLogTest, EachRunIsAppendedAfterItsSeparator) {
  test::WriteFileBytes("Protocol.txt", "earlier run\r\n");
  for (const char* text : {"first", "second"}) {
    ProtocolLog log(clock_);
    log.OpenFile();
    log.WriteProtocol(text);
  }
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), "earlier run\r\n" + kSeparator + kStamp + "first\r\n" +
                                               kSeparator + kStamp + "second\r\n");
}

// A crash must not take the last lines with it: each line is on disk once it was written.
TEST_F(ProtocolLogTest, LineReachesTheFileBeforeTheFileIsClosed) {
  ProtocolLog log(clock_);
  log.OpenFile();
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator);
  log.WriteProtocol("Запуск программы Mirel");
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator + kStamp + kStartTextCp1251 + "\r\n");
}

TEST_F(ProtocolLogTest, AfterCloseLinesReachTheWindowOnly) {
  ProtocolLog log(clock_);
  std::vector<std::string> heard;
  log.SetLineListener([&heard](const std::string& line) { heard.push_back(line); });
  log.OpenFile();
  log.WriteProtocol("before");
  log.CloseFile();
  log.CloseFile();
  EXPECT_FALSE(log.FileOpen());
  clock_.SetNow({2000, 2, 1, 9, 5, 4});
  log.WriteProtocol("after");
  const std::vector<std::string> expected = {kStamp + "before", "01.02.2000 09:05:04  after"};
  EXPECT_EQ(Lines(log), expected);
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator + kStamp + "before\r\n");
}

TEST_F(ProtocolLogTest, UnopenableFileLeavesTheWindowWorking) {
  std::filesystem::create_directory("Protocol.txt");
  ProtocolLog log(clock_);
  std::vector<std::string> heard;
  log.SetLineListener([&heard](const std::string& line) { heard.push_back(line); });
  log.OpenFile();
  EXPECT_FALSE(log.FileOpen());
  log.WriteProtocol("still here");
  log.CloseFile();
  EXPECT_EQ(Lines(log), Strings{kStamp + "still here"});
  EXPECT_EQ(heard, Lines(log));
  EXPECT_TRUE(std::filesystem::is_directory("Protocol.txt"));
}

// A limit on the size of the process's files makes every write beyond it fail, as a full disk
// does (SIGXFSZ ignored: the write then fails with EFBIG).
TEST_F(ProtocolLogTest, FullDiskLosesLinesForTheFileOnly) {
  ProtocolLog log(clock_);
  log.OpenFile();
  ASSERT_TRUE(log.FileOpen());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit full{.rlim_cur = kSeparator.size(), .rlim_max = saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  log.WriteProtocol("one");
  log.WriteProtocol("two");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(Lines(log), (Strings{kStamp + "one", kStamp + "two"}));
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator);
}

// The standard output of a program without a desk: each line as the window shows it, in UTF-8,
// there before the next one is written; the file keeps its own form.
TEST_F(ProtocolLogTest, CopiedLinesAreOneLineEachInUtf8AndThereAtOnce) {
  std::FILE* copy = std::fopen("copy.txt", "w");
  ASSERT_NE(copy, nullptr);
  ProtocolLog log(clock_);
  log.OpenFile();
  log.CopyLinesTo(copy);
  log.WriteProtocol("Запуск программы Mirel");
  EXPECT_EQ(ReadFileBytes("copy.txt"), kStamp + "Запуск программы Mirel\n");
  log.WriteProtocol("two\r\nrows\n");
  EXPECT_EQ(ReadFileBytes("copy.txt"),
            kStamp + "Запуск программы Mirel\n" + kStamp + "two  rows \n");
  log.CopyLinesTo(nullptr);
  log.WriteProtocol("file only");
  std::fclose(copy);
  EXPECT_EQ(ReadFileBytes("copy.txt"),
            kStamp + "Запуск программы Mirel\n" + kStamp + "two  rows \n");
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator + kStamp + kStartTextCp1251 + "\r\n" +
                                               kStamp + "two\r\nrows\n\r\n" + kStamp +
                                               "file only\r\n");
}

// A standard output that takes nothing (closed, or a full disk) loses its copy, nothing else.
TEST_F(ProtocolLogTest, ACopyThatFailsLosesOnlyItsOwnLines) {
  test::WriteFileBytes("copy.txt", "");
  std::FILE* copy = std::fopen("copy.txt", "r");
  ASSERT_NE(copy, nullptr);
  ProtocolLog log(clock_);
  log.OpenFile();
  log.CopyLinesTo(copy);
  log.WriteProtocol("one");
  log.WriteProtocol("two");
  std::fclose(copy);
  EXPECT_EQ(ReadFileBytes("copy.txt"), "");
  EXPECT_EQ(Lines(log), (Strings{kStamp + "one", kStamp + "two"}));
  EXPECT_EQ(ReadFileBytes("Protocol.txt"), kSeparator + kStamp + "one\r\n" + kStamp + "two\r\n");
}

class ProtocolFileKindTest : public testing::TestWithParam<test::NameKindCase> {
 protected:
  ProtocolFileKindTest() { clock_.SetNow(kFirstFebruary); }

  test::TempDir folder_;
  ManualClock clock_;
};

// Only a plain file takes the protocol (through a link too); anything else is left as it was, a
// FIFO without a reader never stalls the program, and the window gets every line.
TEST_P(ProtocolFileKindTest, OnlyAPlainFileTakesTheLines) {
  const test::NameKindCase& c = GetParam();
  test::MakeAtName("Protocol.txt", c.kind, "old\r\n");
  ProtocolLog log(clock_);
  log.OpenFile();
  EXPECT_EQ(log.FileOpen(), c.regular);
  log.WriteProtocol("line");
  log.CloseFile();
  EXPECT_EQ(Strings(log.Lines().begin(), log.Lines().end()), Strings{kStamp + "line"});
  EXPECT_TRUE(test::StillAtName("Protocol.txt", c.kind));
  if (c.regular) {
    EXPECT_EQ(test::LinkTargetBytes("Protocol.txt"), "old\r\n" + kSeparator + kStamp + "line\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProtocolFileKindTest, testing::ValuesIn(test::kNameKinds),
                         test::NameKindTestName);

}  // namespace
}  // namespace mirel
