// The channel in real time over its two sockets: a tone written on A's side is heard on B's,
// as the modules are set, and nothing crosses while the relay codes leave the path open.
#include "live_stream.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "channel_rig.h"
#include "level_reference.h"
#include "support/temp_dir.h"

namespace mirel::channel::test {
namespace {

constexpr int kRate = 8000;

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string Pcm(double frequency_Hz, double level_dBm0, double seconds) {
  std::string bytes;
  const double peak = kZeroDbm0Peak * std::pow(10.0, level_dBm0 / 20);
  for (int n = 0; n < static_cast<int>(seconds * kRate); ++n) {
    const auto value = static_cast<int16_t>(
        std::lround(32767 * peak * std::sin(2 * std::numbers::pi * frequency_Hz * n / kRate)));
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
  }
  return bytes;
}

// Reads samples from fd until count arrived or a generous time passed.
std::vector<float> ReadSamples(int fd, size_t count) {
  std::vector<float> samples;
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  timeval timeout{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  while (samples.size() < count && std::chrono::steady_clock::now() < deadline) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) continue;
    pending.append(buffer, static_cast<size_t>(got));
    for (; pending.size() >= 2; pending.erase(0, 2)) {
      const auto value = static_cast<int16_t>(static_cast<uint8_t>(pending[0]) |
                                              (static_cast<uint8_t>(pending[1]) << 8));
      samples.push_back(value / 32768.0f);
    }
  }
  samples.resize(std::min(samples.size(), count));
  return samples;
}

double Level8k(const std::vector<float>& samples, double frequency_Hz, size_t from, size_t to) {
  double c = 0, s = 0;
  for (size_t n = from; n < to; ++n) {
    c += samples[n] * std::cos(2 * std::numbers::pi * frequency_Hz * n / kRate);
    s += samples[n] * std::sin(2 * std::numbers::pi * frequency_Hz * n / kRate);
  }
  return 20 * std::log10(std::hypot(c, s) * 2 / (to - from) / kZeroDbm0Peak + 1e-12);
}

class LiveStreamTest : public ::testing::Test {
 protected:
  LiveStreamTest() {
    rig.Vf4();
    rig.commands.SetAttenuation(10, 0, 0, 0, 0, 0, 0, 0);
  }
  LiveStream::States States() {
    return [this] {
      std::lock_guard<std::mutex> guard(lock);
      return std::pair(rig.State(0), rig.State(1));
    };
  }

  mirel::test::TempDir folder;
  std::mutex lock;  // guards rig: the stream reads its states on its own thread
  ChannelRig rig;
};

TEST_F(LiveStreamTest, AToneFromAIsHeardOnBsSocket) {
  LiveStream stream({folder.Path() + "/a", folder.Path() + "/b", kRate, 7}, States());
  std::string error;
  ASSERT_TRUE(stream.Start(error)) << error;
  const int a = ConnectTo(folder.Path() + "/a");
  const int b = ConnectTo(folder.Path() + "/b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string tone = Pcm(1000, -10, 0.9);  // within the second of input the side keeps
  ASSERT_EQ(write(a, tone.data(), tone.size()), static_cast<ssize_t>(tone.size()));
  const std::vector<float> heard = ReadSamples(b, 2 * kRate);
  ASSERT_EQ(heard.size(), static_cast<size_t>(2 * kRate));
  // A's channel attenuates 10 dB.
  EXPECT_NEAR(Level8k(heard, 1000, kRate / 5, kRate * 4 / 5), -20, 0.3);

  // The relays open the path: the rest is silence.
  {
    std::lock_guard<std::mutex> guard(lock);
    rig.commands.SetRelays(0x01, 0);
  }
  const std::vector<float> after = ReadSamples(b, 2 * kRate);
  ASSERT_EQ(after.size(), static_cast<size_t>(2 * kRate));
  EXPECT_LT(Level8k(after, 1000, kRate, 2 * kRate), -80);
  close(a);
  close(b);
}

TEST_F(LiveStreamTest, RefusesAPathThatIsNoSocket) {
  const std::string file = folder.Path() + "/plain";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  LiveStream stream({file, folder.Path() + "/b", kRate, 7}, States());
  std::string error;
  EXPECT_FALSE(stream.Start(error));
  EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
  EXPECT_EQ(access(file.c_str(), F_OK), 0);  // left alone
}

}  // namespace
}  // namespace mirel::channel::test
