#include "live_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "connection.h"
#include "level_reference.h"
#include "rate_converter.h"

namespace mirel::channel {
namespace {

constexpr int kBlock = Connection::kBlock;
constexpr long kBlockNs = static_cast<long>(kBlock * 1e9 / kSampleRate_Hz);
constexpr int kChannelRate_Hz = static_cast<int>(kSampleRate_Hz);
constexpr size_t kMaxQueued_s = 1;  // of output for a slow reader; of input for a fast writer

int Listen(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    error = path + ": not a usable socket path";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = path + ": exists and is not a socket";
      return -1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 1) != 0) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// One subscriber's side: its socket, its client and the samples each way.
struct Side {
  explicit Side(int rate)
      : toChannel(rate, kChannelRate_Hz), toClient(kChannelRate_Hz, rate), rate(rate) {}
  ~Side() {
    if (client >= 0) close(client);
    if (listener >= 0) close(listener);
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  int listener = -1;
  int client = -1;
  RateConverter toChannel, toClient;
  int rate;
  std::string partialByte;  // an odd byte of input
  std::deque<float> input;  // at the channel's rate
  std::string output;       // bytes for the client

  void Accept() {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (client >= 0) {
      close(fd);  // one client per side
      return;
    }
    client = fd;
    input.clear();
    output.clear();
    partialByte.clear();
  }

  void Drop() {
    close(client);
    client = -1;
  }

  void Read() {
    if (client < 0) return;
    char buffer[8192];
    std::vector<float> samples;
    for (;;) {
      const ssize_t got = read(client, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        Drop();
        return;
      }
      if (got < 0) break;
      std::string bytes = partialByte + std::string(buffer, static_cast<size_t>(got));
      partialByte.clear();
      if (bytes.size() % 2 != 0) {
        partialByte = bytes.back();
        bytes.pop_back();
      }
      for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto value = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                (static_cast<uint8_t>(bytes[i + 1]) << 8));
        samples.push_back(static_cast<float>(value) / 32768.0f);
      }
    }
    std::vector<float> converted;
    toChannel.Convert(samples, converted);
    input.insert(input.end(), converted.begin(), converted.end());
    const size_t limit = static_cast<size_t>(kMaxQueued_s * kSampleRate_Hz);
    while (input.size() > limit) input.pop_front();
  }

  void Take(float* block) {
    for (int i = 0; i < kBlock; ++i) {
      if (input.empty()) {
        block[i] = 0;
      } else {
        block[i] = input.front();
        input.pop_front();
      }
    }
  }

  void Write(const float* block) {
    if (client < 0) return;
    std::vector<float> converted;
    toClient.Convert(std::vector<float>(block, block + kBlock), converted);
    for (const float sample : converted) {
      const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
      output += static_cast<char>(value & 0xFF);
      output += static_cast<char>((value >> 8) & 0xFF);
    }
    const size_t limit = static_cast<size_t>(kMaxQueued_s * rate) * 2;
    if (output.size() > limit) output.erase(0, output.size() - limit);
    const ssize_t sent = send(client, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) output.erase(0, static_cast<size_t>(sent));
    if (sent < 0 && errno != EAGAIN && errno != EINTR) Drop();
  }
};

void AddNs(timespec& t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

}  // namespace

struct LiveStream::Impl {
  LiveOptions options;
  States states;
  std::unique_ptr<Side> sides[2];
  int stopFd = -1;
  std::thread thread;
  emu::ModuleState last[2];

  void Run();
  bool Idle() const { return sides[0]->client < 0 && sides[1]->client < 0; }
};

void LiveStream::Impl::Run() {
  Connection connection(options.seed);
  auto configure = [&] {
    auto [a, b] = states();
    if (SameCommands(a, last[0]) && SameCommands(b, last[1])) return;
    last[0] = std::move(a);
    last[1] = std::move(b);
    connection.Configure(last[0], last[1]);
  };
  configure();
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    if (Idle()) {
      // Nothing to stream: wait for a client or the stop, without a timer.
      pollfd entries[3] = {
          {stopFd, POLLIN, 0}, {sides[0]->listener, POLLIN, 0}, {sides[1]->listener, POLLIN, 0}};
      if (poll(entries, 3, -1) < 0 && errno != EINTR) return;
      if (entries[0].revents != 0) return;
      for (auto& side : sides) side->Accept();
      clock_gettime(CLOCK_MONOTONIC, &next);
      continue;
    }
    AddNs(next, kBlockNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    pollfd stop{stopFd, POLLIN, 0};
    if (poll(&stop, 1, 0) > 0) return;
    configure();
    float in[2][kBlock], out[2][kBlock];
    for (int s = 0; s < 2; ++s) {
      sides[s]->Accept();
      sides[s]->Read();
      sides[s]->Take(in[s]);
    }
    connection.Process(in[0], in[1], out[0], out[1], kBlock);
    for (int s = 0; s < 2; ++s) sides[s]->Write(out[s]);
  }
}

LiveStream::LiveStream(LiveOptions options, States states) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->states = std::move(states);
}

LiveStream::~LiveStream() { Stop(); }

bool LiveStream::Start(std::string& error) {
  Impl& impl = *impl_;
  const std::string* paths[2] = {&impl.options.socketA, &impl.options.socketB};
  for (int s = 0; s < 2; ++s) {
    impl.sides[s] = std::make_unique<Side>(impl.options.rate_Hz);
    impl.sides[s]->listener = Listen(*paths[s], error);
    if (impl.sides[s]->listener < 0) return false;
  }
  impl.stopFd = eventfd(0, EFD_CLOEXEC);
  if (impl.stopFd < 0) {
    error = std::strerror(errno);
    return false;
  }
  impl.thread = std::thread([&impl] { impl.Run(); });
  return true;
}

void LiveStream::Stop() {
  Impl& impl = *impl_;
  if (impl.thread.joinable()) {
    const uint64_t one = 1;
    (void)!write(impl.stopFd, &one, sizeof one);
    impl.thread.join();
  }
  if (impl.stopFd >= 0) close(impl.stopFd);
  impl.stopFd = -1;
  for (auto& side : impl.sides) {
    if (!side) continue;
    const std::string& path = &side == &impl.sides[0] ? impl.options.socketA : impl.options.socketB;
    side.reset();
    unlink(path.c_str());
  }
}

bool SameCommands(const emu::ModuleState& a, const emu::ModuleState& b) {
  if (a.rawWords != b.rawWords || a.fir.has_value() != b.fir.has_value()) return false;
  return !a.fir || (a.fir->taps == b.fir->taps && a.fir->inForce == b.fir->inForce);
}

}  // namespace mirel::channel
