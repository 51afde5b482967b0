// A client of a line-based TCP server for tests: connects to a port of 127.0.0.1, sends bytes and
// reads LF-ended lines, each wait bounded generously.
//
// Thread safety: none; one thread drives a client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirel::test {

class LineClient {
 public:
  LineClient() = default;
  ~LineClient() { Close(); }
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  bool Connect(uint16_t port, const std::string& address = "127.0.0.1");
  // Sends all of bytes; false when the connection failed.
  bool Send(const std::string& bytes);
  // The next line without its LF; nothing when none came in time or the server closed first.
  std::optional<std::string> ReadLine(int timeoutMs = 10000);
  // Half-closes: the server sees the end of the input; answers can still be read.
  bool EndSending();
  // Sends the line with its LF and reads the answer line.
  std::optional<std::string> Query(const std::string& line, int timeoutMs = 10000);
  // True once the server closed the connection within the time; lines before it stay readable.
  bool WaitForClose(int timeoutMs = 10000);
  void Close();

 private:
  // Reads once, waiting up to timeoutMs; false when nothing came or the connection ended.
  bool ReadSome(int timeoutMs);

  int socket_ = -1;
  bool ended_ = false;
  std::string pending_;
};

}  // namespace mirel::test
