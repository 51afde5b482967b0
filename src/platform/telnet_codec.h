// Telnet with the Com Port Control option (RFC 854, RFC 2217) as a pure codec: bytes from the
// network go in, data bytes and protocol events come out in their order; encoders append the
// bytes to send. No I/O happens here, so both the client backend and the server use it and tests
// and the fuzzer drive it directly.
//
// Thread safety: none; each decoder and negotiator belongs to one connection and its one user.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/serial_backend.h"

namespace mirel::telnet {

// Telnet commands.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

// Telnet options.
constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionEcho = 1;
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;

// Com Port Control commands as the client sends them; the server answers or notifies with the
// code plus kServerOffset.
enum class ComPortCommand : uint8_t {
  Signature = 0,
  SetBaudRate = 1,
  SetDataSize = 2,
  SetParity = 3,
  SetStopSize = 4,
  SetControl = 5,
  NotifyLineState = 6,
  NotifyModemState = 7,
  FlowControlSuspend = 8,
  FlowControlResume = 9,
  SetLineStateMask = 10,
  SetModemStateMask = 11,
  PurgeData = 12,
};
constexpr uint8_t kServerOffset = 100;
constexpr uint8_t kLastCommand = static_cast<uint8_t>(ComPortCommand::PurgeData);

constexpr uint8_t ServerCode(ComPortCommand command) {
  return static_cast<uint8_t>(static_cast<uint8_t>(command) + kServerOffset);
}

// Values of SET-PARITY and SET-STOPSIZE (0 asks for the current value).
constexpr uint8_t kValueQuery = 0;
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kParityOdd = 2;
constexpr uint8_t kParityEven = 3;
constexpr uint8_t kParityMark = 4;
constexpr uint8_t kParitySpace = 5;
constexpr uint8_t kStopOne = 1;
constexpr uint8_t kStopTwo = 2;
constexpr uint8_t kStopOneAndHalf = 3;

// Values of SET-CONTROL.
constexpr uint8_t kControlFlowQuery = 0;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlXonXoffFlow = 2;
constexpr uint8_t kControlHardwareFlow = 3;
constexpr uint8_t kControlBreakQuery = 4;
constexpr uint8_t kControlBreakOn = 5;
constexpr uint8_t kControlBreakOff = 6;
constexpr uint8_t kControlDtrQuery = 7;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlDtrOff = 9;
constexpr uint8_t kControlRtsQuery = 10;
constexpr uint8_t kControlRtsOn = 11;
constexpr uint8_t kControlRtsOff = 12;

// Values of PURGE-DATA.
constexpr uint8_t kPurgeReceive = 1;
constexpr uint8_t kPurgeTransmit = 2;
constexpr uint8_t kPurgeBoth = 3;

// Bits of NOTIFY-MODEMSTATE and SET-MODEMSTATE-MASK.
constexpr uint8_t kModemDcd = 0x80;
constexpr uint8_t kModemRi = 0x40;
constexpr uint8_t kModemDsr = 0x20;
constexpr uint8_t kModemCts = 0x10;
constexpr uint8_t kModemDeltaDcd = 0x08;
constexpr uint8_t kModemRiTrailingEdge = 0x04;
constexpr uint8_t kModemDeltaDsr = 0x02;
constexpr uint8_t kModemDeltaCts = 0x01;
constexpr uint8_t kModemLineBits = kModemDcd | kModemRi | kModemDsr | kModemCts;

// The line bits (no deltas) of a set of modem lines, and back.
uint8_t ModemStateOf(const ModemLines& lines);
ModemLines ModemLinesOf(uint8_t modemState);

// Wire values of the line settings, and back (false for a value outside the set).
uint8_t ParityCode(Parity parity);
uint8_t StopSizeCode(StopBits stopBits);
bool ParityOfCode(uint8_t code, Parity& parity);
bool StopBitsOfCode(uint8_t code, StopBits& stopBits);
std::array<uint8_t, 4> BaudRateValue(uint32_t baudRate);  // big-endian
// False when the value is not exactly four bytes.
bool ParseBaudRate(std::span<const uint8_t> value, uint32_t& baudRate);

// Longest subnegotiation body kept (option, command and value, unescaped); a longer one is
// consumed up to its end and dropped.
constexpr size_t kMaxSubnegotiation = 256;

// Splits a received byte stream into data and Telnet events. Handlers run in stream order, so a
// setting change arrives between exactly the data bytes it was sent between.
class TelnetDecoder {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual void OnData(uint8_t byte) = 0;
    // verb is kWill, kWont, kDo or kDont.
    virtual void OnNegotiation(uint8_t verb, uint8_t option) = 0;
    // A complete subnegotiation of the Com Port option; value is unescaped and valid only during
    // the call.
    virtual void OnComPort(uint8_t command, std::span<const uint8_t> value) = 0;
  };

  void Feed(std::span<const uint8_t> bytes, Handler& handler);
  void Reset();

 private:
  enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

  void FeedCommand(uint8_t byte, Handler& handler);
  void AddToSubnegotiation(uint8_t byte);
  void FinishSubnegotiation(Handler& handler);

  State state_ = State::Data;
  uint8_t verb_ = 0;
  std::vector<uint8_t> subnegotiation_;
  bool subnegotiationOverflow_ = false;
};

// Encoders: each appends the wire form to out.
void AppendData(std::vector<uint8_t>& out, uint8_t byte);
void AppendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option);
void AppendComPort(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value);
inline void AppendComPort(std::vector<uint8_t>& out, ComPortCommand command,
                          std::span<const uint8_t> value) {
  AppendComPort(out, static_cast<uint8_t>(command), value);
}

// The state of every option on both sides of the connection. Only the options named as supported
// are ever enabled; requests for others are refused. A reply goes out only when a state changes,
// so two ends that both use this never loop (RFC 854's rule, RFC 1143 reduced to three states).
class TelnetNegotiator {
 public:
  enum class OptionState : uint8_t { Off, Asked, On };

  TelnetNegotiator(std::initializer_list<uint8_t> localOptions,
                   std::initializer_list<uint8_t> remoteOptions);

  // Asks to enable an option on our side (WILL) or the peer's side (DO), unless it is on or asked.
  void RequestLocal(uint8_t option, std::vector<uint8_t>& out);
  void RequestRemote(uint8_t option, std::vector<uint8_t>& out);
  // Takes a received WILL, WONT, DO or DONT and appends the reply that is due, if any.
  void Receive(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);

  OptionState Local(uint8_t option) const { return local_[option]; }
  OptionState Remote(uint8_t option) const { return remote_[option]; }

 private:
  // One side's state change for a received "yes" (WILL/DO) or "no" (WONT/DONT).
  static void Take(bool yes, bool supported, OptionState& state, uint8_t yesReply, uint8_t noReply,
                   uint8_t option, std::vector<uint8_t>& out);

  std::bitset<256> localSupported_;
  std::bitset<256> remoteSupported_;
  std::array<OptionState, 256> local_{};
  std::array<OptionState, 256> remote_{};
};

}  // namespace mirel::telnet
