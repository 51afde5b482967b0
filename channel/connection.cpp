#include "connection.h"

#include <algorithm>
#include <cmath>

#include "level_reference.h"
#include "line_models.h"

namespace mirel::channel {
namespace {

constexpr int16_t kConnected = 5;
// A hybrid never commanded is balanced: no echo.
constexpr int16_t kBalancedCode = 64;

std::vector<float> UnitTap(int at) {
  std::vector<float> taps(static_cast<size_t>(at) + 1, 0.0f);
  taps.back() = 1;
  return taps;
}

double LineLength(const emu::ModuleState& state) {
  return state.lineLength ? state.lineLength->Line_km : 0;
}

}  // namespace

Connection::Side::Side(uint64_t seed)
    : voice(seed),
      sendingLine({UnitTap(kLineOrigin)}),
      receivingLine({UnitTap(kLineOrigin)}),
      echo(std::vector<std::vector<float>>(1)),
      sendingTaps(UnitTap(kLineOrigin)),
      receivingTaps(UnitTap(kLineOrigin)) {}

Connection::Connection(uint64_t seed)
    : seed_(seed),
      sides_{std::make_unique<Side>(DeriveSeed(seed, 0)),
             std::make_unique<Side>(DeriveSeed(seed, 1))} {
  Configure(emu::ModuleState{}, emu::ModuleState{});
}

void Connection::SetTaps(Convolver& convolver, std::vector<float>& current,
                         std::vector<float> taps) {
  if (taps == current) return;
  current = std::move(taps);
  convolver.SetFilters({current});
}

void Connection::Configure(const emu::ModuleState& moduleA, const emu::ModuleState& moduleB) {
  const emu::ModuleState* states[2] = {&moduleA, &moduleB};
  connections_ = ConnectionsOf(moduleA.RelayCode, moduleB.RelayCode);
  const Connections& c = connections_;
  for (int s = 0; s < 2; ++s) {
    Side& side = *sides_[static_cast<size_t>(s)];
    const emu::ModuleState& own = *states[s];
    const emu::ModuleState& other = *states[1 - s];
    side.voice.Configure(own);
    const double km = LineLength(own);
    SetTaps(side.sendingLine, side.sendingTaps, c.sendingLine[s] ? Line(km) : UnitTap(kLineOrigin));
    SetTaps(side.receivingLine, side.receivingTaps,
            c.receivingLine[s] ? Line(km) : UnitTap(kLineOrigin));
    SetTaps(side.echo, side.echoTaps,
            c.twoWire[s]
                ? Echo(own.Reflect_Code.value_or(kBalancedCode), c.sendingLine[s] ? km : 0.0)
                : std::vector<float>{});
    side.tones.Configure(own, other);

    const bool switched = c.wiring == Wiring::PSTN;
    const bool connected = own.StationState == kConnected && other.StationState == kConnected;
    const bool passes = c.wiring == Wiring::VF2 || c.wiring == Wiring::VF24 ||
                        c.wiring == Wiring::VF4 || (switched && connected);
    side.channelGain.MoveTo(passes ? 1.0f : 0.0f);
    side.directGain.MoveTo(c.wiring == Wiring::LL4 ? 1.0f : 0.0f);
    side.toneGain.MoveTo(switched ? 1.0f : 0.0f);
    if (!configured_) {
      side.channelGain.Set(side.channelGain.Target());
      side.directGain.Set(side.directGain.Target());
      side.toneGain.Set(side.toneGain.Target());
    }
  }
  configured_ = true;
  SetDelays();
}

const std::vector<float>& Connection::Line(double km) {
  auto found = lineTaps_.find(km);
  if (found == lineTaps_.end()) found = lineTaps_.emplace(km, LineTaps(km)).first;
  return found->second;
}

const std::vector<float>& Connection::Echo(int code, double km) {
  const std::pair<int, double> key(code, km);
  auto found = echoTaps_.find(key);
  if (found == echoTaps_.end()) found = echoTaps_.emplace(key, EchoTaps(code, km)).first;
  return found->second;
}

double Connection::LatencySamples(int from) const {
  const Side& sending = *sides_[static_cast<size_t>(from)];
  const Side& receiving = *sides_[static_cast<size_t>(1 - from)];
  return kBlock + GroupDelaySamples(sending.sendingTaps, kBandCentre_Hz) +
         sending.voice.FilterDelaySamples() +
         GroupDelaySamples(receiving.receivingTaps, kBandCentre_Hz);
}

double Connection::PathDelaySamples(int from) const {
  if (connections_.wiring == Wiring::LL4) return kBlock;
  return LatencySamples(from) + sides_[static_cast<size_t>(from)]->voice.DelayLineSamples();
}

void Connection::SetDelays() {
  for (int s = 0; s < 2; ++s) {
    VoiceChannel& voice = sides_[static_cast<size_t>(s)]->voice;
    const double rest = voice.SimDelaySamples() - LatencySamples(s);
    voice.SetDelayLine(static_cast<int>(std::lround(std::max(rest, 0.0))));
  }
}

void Connection::Process(const float* inA, const float* inB, float* outA, float* outB, int count) {
  const float* in[2] = {inA, inB};
  float* out[2] = {outA, outB};
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kBlock - filled_);
    for (size_t s = 0; s < 2; ++s) {
      std::copy_n(in[s] + done, n, in_[s].begin() + filled_);
      std::copy_n(out_[s].begin() + filled_, n, out[s] + done);
    }
    done += n;
    filled_ += n;
    if (filled_ == kBlock) {
      ProcessBlock();
      filled_ = 0;
    }
  }
}

void Connection::ProcessBlock() {
  std::array<std::array<float, kBlock>, 2> channel{};
  for (size_t s = 0; s < 2; ++s) {
    Side& side = *sides_[s];
    float echoed[kBlock];
    float* sent[1] = {channel[s].data()};
    float* echoes[1] = {echoed};
    side.sendingLine.Process(in_[s].data(), sent);
    side.echo.Process(side.atHybrid.data(), echoes);
    for (size_t i = 0; i < kBlock; ++i) channel[s][i] += echoed[i];
    side.voice.Process(channel[s].data());
  }
  for (size_t r = 0; r < 2; ++r) {
    Side& side = *sides_[r];
    side.atHybrid = channel[1 - r];
    side.channelGain.Apply(side.atHybrid.data(), kBlock);
    float station[kBlock] = {};
    side.tones.Add(station, kBlock);
    side.toneGain.Apply(station, kBlock);
    for (size_t i = 0; i < kBlock; ++i) station[i] += side.atHybrid[i];
    float* heard[1] = {out_[r].data()};
    side.receivingLine.Process(station, heard);
    if (side.directGain.Moving() || side.directGain.Target() != 0) {
      std::array<float, kBlock> direct = in_[1 - r];
      side.directGain.Apply(direct.data(), kBlock);
      for (size_t i = 0; i < kBlock; ++i) out_[r][i] += direct[i];
    }
  }
}

}  // namespace mirel::channel
