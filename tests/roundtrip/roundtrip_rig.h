// The whole chain as a user runs it: pelta-emu with its live stream and mirel with its remote
// control, both programs themselves, in a fresh working folder holding the demo's files; a
// remote-control client that sets the channels, and a stream client that sends a signal into one
// subscriber's side in real time and records what the other side hears.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/line_client.h"
#include "support/temp_dir.h"

namespace mirel::test {

class RoundTripRig {
 public:
  // Starts pelta-emu (unpaced, its stream at streamRate_Hz) and mirel against it; Started()
  // tells whether both modules are up and the remote control answers.
  explicit RoundTripRig(int streamRate_Hz = 10000);
  ~RoundTripRig();
  RoundTripRig(const RoundTripRig&) = delete;
  RoundTripRig& operator=(const RoundTripRig&) = delete;

  bool Started() const { return started_; }
  // Sends one program message and returns the errors it caused, "" for none.
  std::string Command(const std::string& line);
  // The answer of a query, nothing when none came.
  std::optional<std::string> Query(const std::string& line);

  // Sends the samples (full scale +-1, at the stream's rate) into side `from` (0 = A, 1 = B) in
  // real time and returns as many samples of what the other side heard, aligned with them
  // sample for sample (the stream's two sides start together). Nothing, with the reason in
  // why, when the stream could not be kept fed in spite of retries.
  std::optional<std::vector<float>> Pass(int from, const std::vector<float>& samples,
                                         std::string& why);

  // What the programs wrote, for failure messages.
  std::string Transcripts() const;

 private:
  TempDir folder_;
  std::string sockets_[2];
  int rate_Hz_;
  ChildProcess emulator_;
  ChildProcess program_;
  LineClient client_;
  bool started_ = false;
};

// Samples as the stream carries them: signed 16 bits, so that what is measured as sent is what the
// stream took.
std::vector<float> AsStreamSamples(const std::vector<float>& samples);

}  // namespace mirel::test
