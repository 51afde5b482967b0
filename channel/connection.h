// The software channel between subscriber A's side and subscriber B's: both modules, each with its
// voice channel, subscriber line, hybrid and exchange, wired as their relay codes connect them
// (wiring.h), at 10 000 samples/s. Full duplex: what each side sends and what it hears, sample for
// sample.
//
// Delay: each direction adds the SimDelay_s of the module whose voice channel it passes, measured
// at the band's centre (1850 Hz): the delay line makes up what the path's filters, lines and the
// block framing (kBlock samples) leave of it, in whole samples, so that the delay is SimDelay_s
// within half a sample (0.05 ms) where the filters' delay at the centre is a fraction. A path
// whose own latency exceeds SimDelay_s (long lines with a characteristic of large delay at the
// centre) adds that latency instead. The distortionless line (LL4) adds only the framing, 6.4 ms.
// The hybrid's echo of what reached it enters the transmit path one block later (the two
// directions are computed block by block), and its filter makes up for the rest, so that a talker
// hears the echo after the sum of both directions' delays.
//
// Settings (Configure) apply between blocks and take effect without clicks. The random sources are
// seeded from the connection's seed: the same seed, settings and input give the same output.
//
// Thread safety: one thread per object.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "convolver.h"
#include "exchange_tones.h"
#include "module_state.h"
#include "signal_tools.h"
#include "voice_channel.h"
#include "wiring.h"

namespace mirel::channel {

class Connection {
 public:
  static constexpr int kBlock = Convolver::kBlock;

  explicit Connection(uint64_t seed);
  uint64_t Seed() const { return seed_; }

  // The modules' states (index 0 = A, 1 = B).
  void Configure(const emu::ModuleState& moduleA, const emu::ModuleState& moduleB);
  const Connections& Wiring() const { return connections_; }
  // The delay of the direction from side `from`, in samples, as it stands now.
  double PathDelaySamples(int from) const;

  // Any count of samples: in[s] is what side s sends, out[s] what it hears. Latency: the path
  // delays above (the framing is part of them).
  void Process(const float* inA, const float* inB, float* outA, float* outB, int count);

 private:
  struct Side {
    explicit Side(uint64_t seed);
    VoiceChannel voice;
    Convolver sendingLine, receivingLine, echo;
    std::vector<float> sendingTaps, receivingTaps, echoTaps;
    ExchangeTones tones;
    Ramp channelGain{0};  // what the other side's voice channel passes to this side
    Ramp directGain{0};   // the distortionless line from the other side
    Ramp toneGain{0};     // the exchange is in the circuit
    std::array<float, kBlock> atHybrid{};  // what reached the hybrid in the last block
  };

  void ProcessBlock();
  void SetTaps(Convolver& convolver, std::vector<float>& current, std::vector<float> taps);
  void SetDelays();
  // The line's and the hybrid's filters, designed once for each length and code.
  const std::vector<float>& Line(double km);
  const std::vector<float>& Echo(int code, double km);
  // The path's latency from side `from` without its delay line, at the band's centre.
  double LatencySamples(int from) const;

  uint64_t seed_;
  std::array<std::unique_ptr<Side>, 2> sides_;
  Connections connections_;
  bool configured_ = false;
  std::array<std::array<float, kBlock>, 2> in_{}, out_{};
  int filled_ = 0;  // samples of in_ taken, of out_ given
  std::map<double, std::vector<float>> lineTaps_;
  std::map<std::pair<int, double>, std::vector<float>> echoTaps_;
};

}  // namespace mirel::channel
