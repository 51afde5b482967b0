#include "platform/telnet_codec.h"

namespace mirel::telnet {

uint8_t ModemStateOf(const ModemLines& lines) {
  return static_cast<uint8_t>((lines.cts ? kModemCts : 0) | (lines.dsr ? kModemDsr : 0) |
                              (lines.dcd ? kModemDcd : 0));
}

ModemLines ModemLinesOf(uint8_t modemState) {
  ModemLines lines;
  lines.cts = (modemState & kModemCts) != 0;
  lines.dsr = (modemState & kModemDsr) != 0;
  lines.dcd = (modemState & kModemDcd) != 0;
  return lines;
}

uint8_t ParityCode(Parity parity) {
  switch (parity) {
    case Parity::None:
      return kParityNone;
    case Parity::Odd:
      return kParityOdd;
    case Parity::Even:
      return kParityEven;
    case Parity::Mark:
      return kParityMark;
    case Parity::Space:
      return kParitySpace;
  }
  return kParityNone;
}

uint8_t StopSizeCode(StopBits stopBits) {
  switch (stopBits) {
    case StopBits::One:
      return kStopOne;
    case StopBits::OneAndHalf:
      return kStopOneAndHalf;
    case StopBits::Two:
      return kStopTwo;
  }
  return kStopOne;
}

bool ParityOfCode(uint8_t code, Parity& parity) {
  for (const Parity candidate :
       {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space}) {
    if (ParityCode(candidate) == code) {
      parity = candidate;
      return true;
    }
  }
  return false;
}

bool StopBitsOfCode(uint8_t code, StopBits& stopBits) {
  for (const StopBits candidate : {StopBits::One, StopBits::OneAndHalf, StopBits::Two}) {
    if (StopSizeCode(candidate) == code) {
      stopBits = candidate;
      return true;
    }
  }
  return false;
}

std::array<uint8_t, 4> BaudRateValue(uint32_t baudRate) {
  return {static_cast<uint8_t>(baudRate >> 24), static_cast<uint8_t>(baudRate >> 16),
          static_cast<uint8_t>(baudRate >> 8), static_cast<uint8_t>(baudRate)};
}

bool ParseBaudRate(std::span<const uint8_t> value, uint32_t& baudRate) {
  if (value.size() != 4) return false;
  baudRate = (uint32_t{value[0]} << 24) | (uint32_t{value[1]} << 16) | (uint32_t{value[2]} << 8) |
             uint32_t{value[3]};
  return true;
}

void TelnetDecoder::Feed(std::span<const uint8_t> bytes, Handler& handler) {
  for (const uint8_t byte : bytes) {
    switch (state_) {
      case State::Data:
        if (byte == kIac) {
          state_ = State::Command;
        } else {
          handler.OnData(byte);
        }
        break;
      case State::Command:
        FeedCommand(byte, handler);
        break;
      case State::Option:
        state_ = State::Data;
        handler.OnNegotiation(verb_, byte);
        break;
      case State::Subnegotiation:
        if (byte == kIac) {
          state_ = State::SubnegotiationCommand;
        } else {
          AddToSubnegotiation(byte);
        }
        break;
      case State::SubnegotiationCommand:
        if (byte == kIac) {
          AddToSubnegotiation(byte);
          state_ = State::Subnegotiation;
        } else if (byte == kSe) {
          state_ = State::Data;
          FinishSubnegotiation(handler);
        } else {
          // A command inside a subnegotiation: the peer broke it off. Drop it and take the
          // command as if it had come outside.
          subnegotiation_.clear();
          FeedCommand(byte, handler);
        }
        break;
    }
  }
}

void TelnetDecoder::FeedCommand(uint8_t byte, Handler& handler) {
  state_ = State::Data;
  switch (byte) {
    case kIac:
      handler.OnData(kIac);
      break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::Option;
      break;
    case kSb:
      subnegotiation_.clear();
      subnegotiationOverflow_ = false;
      state_ = State::Subnegotiation;
      break;
    default:
      break;  // NOP, go-ahead, a stray SE and the other commands carry nothing for a serial line
  }
}

void TelnetDecoder::AddToSubnegotiation(uint8_t byte) {
  if (subnegotiation_.size() < kMaxSubnegotiation) {
    subnegotiation_.push_back(byte);
  } else {
    subnegotiationOverflow_ = true;
  }
}

void TelnetDecoder::FinishSubnegotiation(Handler& handler) {
  if (!subnegotiationOverflow_ && subnegotiation_.size() >= 2 &&
      subnegotiation_[0] == kOptionComPort) {
    handler.OnComPort(subnegotiation_[1], std::span(subnegotiation_).subspan(2));
  }
  subnegotiation_.clear();
}

void TelnetDecoder::Reset() {
  state_ = State::Data;
  subnegotiation_.clear();
  subnegotiationOverflow_ = false;
}

void AppendData(std::vector<uint8_t>& out, uint8_t byte) {
  if (byte == kIac) out.push_back(kIac);
  out.push_back(byte);
}

void AppendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
  out.insert(out.end(), {kIac, verb, option});
}

void AppendComPort(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value) {
  out.insert(out.end(), {kIac, kSb, kOptionComPort});
  AppendData(out, command);
  for (const uint8_t byte : value) AppendData(out, byte);
  out.insert(out.end(), {kIac, kSe});
}

TelnetNegotiator::TelnetNegotiator(std::initializer_list<uint8_t> localOptions,
                                   std::initializer_list<uint8_t> remoteOptions) {
  for (const uint8_t option : localOptions) localSupported_.set(option);
  for (const uint8_t option : remoteOptions) remoteSupported_.set(option);
}

void TelnetNegotiator::RequestLocal(uint8_t option, std::vector<uint8_t>& out) {
  if (local_[option] != OptionState::Off) return;
  local_[option] = OptionState::Asked;
  AppendNegotiation(out, kWill, option);
}

void TelnetNegotiator::RequestRemote(uint8_t option, std::vector<uint8_t>& out) {
  if (remote_[option] != OptionState::Off) return;
  remote_[option] = OptionState::Asked;
  AppendNegotiation(out, kDo, option);
}

void TelnetNegotiator::Receive(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  switch (verb) {
    case kWill:
    case kWont:
      Take(verb == kWill, remoteSupported_[option], remote_[option], kDo, kDont, option, out);
      break;
    case kDo:
    case kDont:
      Take(verb == kDo, localSupported_[option], local_[option], kWill, kWont, option, out);
      break;
    default:
      break;
  }
}

void TelnetNegotiator::Take(bool yes, bool supported, OptionState& state, uint8_t yesReply,
                            uint8_t noReply, uint8_t option, std::vector<uint8_t>& out) {
  if (yes) {
    if (state == OptionState::Asked) {
      state = OptionState::On;  // the answer to our request
    } else if (state == OptionState::Off) {
      if (supported) {
        state = OptionState::On;
        AppendNegotiation(out, yesReply, option);
      } else {
        AppendNegotiation(out, noReply, option);
      }
    }
  } else {
    if (state == OptionState::On) AppendNegotiation(out, noReply, option);
    state = OptionState::Off;
  }
}

}  // namespace mirel::telnet
