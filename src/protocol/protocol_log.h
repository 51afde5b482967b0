// The protocol: every line goes, time-stamped, to the window model and to the protocol file, and
// in a program without a desk also to its standard output.
//
// Thread safety: WriteProtocol and every other member run on the user-interface thread only;
// lines from other threads come through UiDispatcher::Send.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "protocol/protocol_lines.h"

namespace mirel {

// "dd.mm.yyyy hh:nn:ss  " followed by text.
std::string FormatProtocolLine(const LocalTime& time, const std::string& text);

class ProtocolLog {
 public:
  explicit ProtocolLog(Clock& clock, std::string filePath = "Protocol.txt");
  ~ProtocolLog();
  ProtocolLog(const ProtocolLog&) = delete;
  ProtocolLog& operator=(const ProtocolLog&) = delete;

  // Opens the file for appending (creating it) and writes the run separator. A file that cannot
  // be opened leaves the protocol working towards the window only. Does nothing while open.
  void OpenFile();
  // Closes the file; later lines reach the window model only. A second call changes nothing.
  void CloseFile();
  bool FileOpen() const { return file_ != nullptr; }

  // From now on every line also goes to stream (nullptr: to none), UTF-8 as the protocol window
  // shows it (a line end inside it as a blank), ended by LF and flushed at once. A stream that
  // fails loses the line there, nothing else.
  void CopyLinesTo(std::FILE* stream) { copy_ = stream; }

  // Adds one line (UTF-8 text) to every sink; never fails towards the caller. The file gets it in
  // code page 1251 with CR LF and flushed, so a crash loses none of the lines written before it.
  void WriteProtocol(const std::string& text);

  // The window model: every line written, in order. The one copy of the lines: the window and
  // the remote commands read them here.
  const ProtocolLines& Lines() const { return lines_; }
  // Called with each new line after it was added to Lines() (the window shows it).
  void SetLineListener(std::function<void(const std::string&)> listener) {
    listener_ = std::move(listener);
  }

 private:
  Clock& clock_;
  std::string filePath_;
  std::FILE* file_ = nullptr;
  std::FILE* copy_ = nullptr;
  ProtocolLines lines_;
  std::function<void(const std::string&)> listener_;
};

}  // namespace mirel
