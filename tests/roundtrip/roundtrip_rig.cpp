#include "roundtrip_rig.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/cp1251.h"
#include "support/eventually.h"

namespace mirel::test {
namespace {

using Clock = std::chrono::steady_clock;

// The client keeps this much ahead of what it heard: the stream keeps up to a second of input,
// so it never drops any, and the client may be held up for nearly this long without the stream
// running dry.
constexpr double kLead_s = 0.5;
// Connecting both sides and sending the first samples must take less than a block (6.4 ms) for
// the stream's two sides to start together.
constexpr auto kConnectLimit = std::chrono::milliseconds(5);
// What the stream may have taken beyond what it gave back: a block and the rate converters.
constexpr double kRunDry_s = 0.02;
constexpr int kAttempts = 10;

int16_t StreamSample(float sample) {
  return static_cast<int16_t>(std::clamp(std::lround(sample * 32768.0f), -32768L, 32767L));
}

std::string Pcm(const std::vector<float>& samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (const float sample : samples) {
    const auto value = static_cast<uint16_t>(StreamSample(sample));
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// Closes both sockets when it goes.
struct Sockets {
  int send = -1, hear = -1;
  ~Sockets() {
    if (send >= 0) close(send);
    if (hear >= 0) close(hear);
  }
};

enum class Outcome { kDone, kRetry, kFailed };

// One attempt: sends the bytes into one side, paced by what the other side gives back, and
// records that side.
Outcome PassOnce(const std::string& sendPath, const std::string& hearPath, const std::string& pcm,
                 int rate_Hz, std::vector<float>& heard, std::string& why) {
  const size_t total = pcm.size() / 2;
  const auto lead = static_cast<size_t>(kLead_s * rate_Hz);
  heard.clear();
  Sockets sockets;
  const auto start = Clock::now();
  size_t sentBytes = 2 * std::min(total, lead);
  sockets.send = Connect(sendPath);
  if (sockets.send < 0 || !WriteAll(sockets.send, pcm.data(), sentBytes)) {
    why = "cannot send into " + sendPath;
    return Outcome::kFailed;
  }
  sockets.hear = Connect(hearPath);
  if (sockets.hear < 0) {
    why = "cannot connect to " + hearPath;
    return Outcome::kFailed;
  }
  if (Clock::now() - start > kConnectLimit) {
    why = "connecting both sides took longer than a block";
    return Outcome::kRetry;
  }
  fcntl(sockets.send, F_SETFL, O_NONBLOCK);
  fcntl(sockets.hear, F_SETFL, O_NONBLOCK);
  const auto deadline = start + std::chrono::duration<double>(2.0 * total / rate_Hz + 30.0);
  std::string pending;
  while (heard.size() < total) {
    pollfd entry{sockets.hear, POLLIN, 0};
    poll(&entry, 1, 5);
    char buffer[8192];
    ssize_t got = 0;
    while ((got = read(sockets.hear, buffer, sizeof buffer)) > 0) {
      pending.append(buffer, static_cast<size_t>(got));
    }
    if (got == 0) {
      why = "the stream closed " + hearPath;
      return Outcome::kRetry;
    }
    size_t i = 0;
    for (; i + 1 < pending.size() && heard.size() < total; i += 2) {
      const auto value = static_cast<int16_t>(static_cast<uint8_t>(pending[i]) |
                                              (static_cast<uint8_t>(pending[i + 1]) << 8));
      heard.push_back(static_cast<float>(value) / 32767.0f);
    }
    pending.erase(0, i);
    if (sentBytes < pcm.size()) {
      // The stream gives back a sample for each it takes, within a block: had it taken all that
      // was sent, it would have gone on with silence.
      if (static_cast<double>(sentBytes / 2) <
          static_cast<double>(heard.size()) + kRunDry_s * rate_Hz) {
        why = "the stream ran dry while the client was held up";
        return Outcome::kRetry;
      }
      const size_t target = 2 * std::min(total, heard.size() + lead);
      if (target > sentBytes) {
        const ssize_t sent = write(sockets.send, pcm.data() + sentBytes, target - sentBytes);
        if (sent > 0) sentBytes += static_cast<size_t>(sent);
      }
    }
    if (Clock::now() > deadline) {
      why = "the stream did not give back the signal in time";
      return Outcome::kFailed;
    }
  }
  return Outcome::kDone;
}

// The remote control's port, from the protocol line that names it.
uint16_t RemotePort() {
  const std::string text = Cp1251ToUtf8(ReadFileBytes("Protocol.txt"));
  const std::string listening = "Удалённое управление: сервер SCPI запущен на 127.0.0.1:";
  const size_t at = text.find(listening);
  return at == std::string::npos
             ? 0
             : static_cast<uint16_t>(std::atoi(text.c_str() + at + listening.size()));
}

}  // namespace

std::vector<float> AsStreamSamples(const std::vector<float>& samples) {
  std::vector<float> quantised(samples.size());
  std::transform(samples.begin(), samples.end(), quantised.begin(),
                 [](float sample) { return static_cast<float>(StreamSample(sample)) / 32768.0f; });
  return quantised;
}

RoundTripRig::RoundTripRig(int streamRate_Hz) : rate_Hz_(streamRate_Hz) {
  for (const char* file : {"mirel.ini", "sip4.cma", "sip4.cmd"}) {
    std::filesystem::copy_file(std::filesystem::path(MIREL_DEMO_FILES) / file, file);
  }
  sockets_[0] = folder_.Path() + "/a.sock";
  sockets_[1] = folder_.Path() + "/b.sock";
  if (!emulator_.Start(
          {MIREL_PELTA_EMU, "--port-a", "0", "--port-b", "0", "--unpaced", "--audio-a", sockets_[0],
           "--audio-b", sockets_[1], "--audio-rate", std::to_string(streamRate_Hz), "--seed", "21"},
          {.pipeInput = true})) {
    return;
  }
  // The demo's configuration, its modules on the emulator's ports.
  std::string configuration = ReadFileBytes("mirel.ini");
  for (const char* module : {"A", "B"}) {
    const std::string prefix = std::string("pelta-emu: module ") + module + " on ";
    std::string line;
    if (!emulator_.WaitForLine(prefix, line)) return;
    const std::string demo =
        module[0] == 'A' ? "rfc2217://127.0.0.1:7001" : "rfc2217://127.0.0.1:7002";
    const size_t at = configuration.find(demo);
    if (at == std::string::npos) return;
    configuration.replace(at, demo.size(), line.substr(prefix.size()));
  }
  WriteFileBytes("mirel.ini", configuration);
  std::string line;
  if (!emulator_.WaitForLine("pelta-emu: audio A on", line)) return;
  if (!program_.Start({MIREL_PROGRAM, "--remote", "0"})) return;
  uint16_t port = 0;
  if (!Eventually([&] { return (port = RemotePort()) != 0; }, 60)) return;
  if (!client_.Connect(port)) return;
  // Both modules identified and the start-up's configuration applied.
  started_ = Eventually([this] { return Query("*TST?") == "0"; }, 60);
}

RoundTripRig::~RoundTripRig() {
  client_.Close();
  if (program_.Signal(SIGTERM)) program_.Wait(30000);
}

std::optional<std::string> RoundTripRig::Query(const std::string& line) {
  return client_.Query(line, 60000);
}

std::string RoundTripRig::Command(const std::string& line) {
  if (!client_.Send(line + "\n")) return "the remote control's connection failed";
  const std::optional<std::string> errors = Query("SYST:ERR:ALL?");
  if (!errors) return "no answer to " + line;
  return *errors == "0,\"No error\"" ? std::string() : *errors;
}

std::optional<std::vector<float>> RoundTripRig::Pass(int from, const std::vector<float>& samples,
                                                     std::string& why) {
  const std::string pcm = Pcm(samples);
  std::vector<float> heard;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    switch (PassOnce(sockets_[from], sockets_[1 - from], pcm, rate_Hz_, heard, why)) {
      case Outcome::kDone:
        return heard;
      case Outcome::kFailed:
        return std::nullopt;
      case Outcome::kRetry:
        std::printf("passing again: %s\n", why.c_str());
        // The stream sees both sides gone within a block and waits for clients again.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        break;
    }
  }
  return std::nullopt;
}

std::string RoundTripRig::Transcripts() const {
  return "pelta-emu:\n" + emulator_.Transcript() + "\nmirel:\n" + program_.Transcript();
}

}  // namespace mirel::test
