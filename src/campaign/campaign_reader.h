// Campaign files: stored sequences of channel settings with dwell times, written by hand.
//
// A campaign file is UTF-8 text, one item a line (LF or CR LF; a leading byte-order mark is
// skipped). A '#' outside a quoted string starts a comment that runs to the line end; blank lines
// are ignored. A line is a directive or else a program message of the remote command language,
// sent as it stands. The directives, keywords in any letter case, one a line:
//
//   WAIT <seconds>         ends a step. A step is what lies between two WAITs (or the start and
//                          the first WAIT): its commands are applied at its start, and it lasts
//                          <seconds> (0 to 1000000, kept to the millisecond). Commands after the
//                          last WAIT form a final step with no dwell.
//   REPEAT <n> ... END     the enclosed lines n times (1 to 1000000).
//   SWEEP <header> <from> <to> <step> ... END
//                          for each value from, from + step, from + 2·step, ... up to <to>
//                          (included when reached; a negative step sweeps down) the command line
//                          "<header> <value>", then the enclosed lines. Value k is computed as
//                          from + k·step, so rounding never loses the last value; it is written
//                          with as many decimals as from, to and step have.
//
// Blocks nest up to 64 deep. A step is described by the loop positions in force at its WAIT
// (for a final step: at its last command), outermost first: "REPEAT 2/3, CHAN1:IMP:ATT 20".
//
// The whole campaign is checked before anything runs: every command line, and the line of every
// swept value, through the caller's validator; the numbers; the blocks; the bounds of 100000 steps,
// 1000000 command lines and 64 MiB of their text and the steps' descriptions in all (the sweeps'
// values count as they are read, so that a file of a few bytes never makes more). Every error
// carries its line number.
//
// Thread safety: plain functions; any thread (LoadCampaign reads the current folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel::campaign {

inline constexpr size_t kMaxSteps = 100000;
inline constexpr size_t kMaxCommandLines = 1000000;
inline constexpr size_t kMaxUnrolledBytes = size_t{64} << 20;  // command lines and descriptions
inline constexpr size_t kMaxFileBytes = size_t{1} << 20;       // 1 MiB

struct CommandLine {
  int line = 0;  // in the file, from 1
  std::string text{};
};

struct Step {
  std::vector<CommandLine> commands{};  // in the order they are sent
  int waitLine = 0;                     // the WAIT that ends the step; 0 for a final step
  int64_t dwellMs = 0;
  std::string description{};  // the loop positions, or empty
};

struct Campaign {
  std::string fileName{};  // as loaded; empty for a campaign read from text
  std::vector<Step> steps{};

  int64_t DurationMs() const;
};

struct CampaignError {
  int line = 0;  // 0: the file as a whole
  std::string message{};

  // "line 12: message", or the message alone for the file as a whole.
  std::string Text() const;
};

// Checks one program-message line without running it: the error text, or nothing when the line
// would be accepted.
using CommandValidator = std::function<std::optional<std::string>(std::string_view line)>;

struct ReadResult {
  Campaign campaign;                    // holds steps only when errors is empty
  std::vector<CampaignError> errors{};  // in line order; a refused campaign has at least one
};

// Reads a campaign from its text.
ReadResult ReadCampaign(std::string_view text, const CommandValidator& validate);

// Reads the campaign file name from its content, bytes, as read from the file: at most
// kMaxFileBytes.
ReadResult ReadCampaignFile(const std::string& name, std::string_view bytes,
                            const CommandValidator& validate);

// Reads the campaign file name of the working folder: a plain file name (no folder part, no
// control character) of a regular file (ReadRegularFile, a link followed), then as
// ReadCampaignFile.
ReadResult LoadCampaign(const std::string& name, const CommandValidator& validate);

}  // namespace mirel::campaign
