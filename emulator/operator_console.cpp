/*
 * Turns typed operator lines into calls on two emulated modules and returns the text to show.
 * Execute splits a line into words, handles help, quit and power itself, and passes lines for a or
 * b to ModuleCommand, which leaves dialling and the log to Dial and Log. An empty string from
 * ModuleCommand means the command was not understood, and Execute then answers with the
 * unknown-command text. The number of words must fit too, so a line with surplus words is refused
 * rather than partly obeyed.
 */
#include "operator_console.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "commands/digit_code.h"
#include "module_state.h"

namespace mirel::emu {
namespace {

// Runs of white space count as one separator, and leading or trailing space adds nothing, so no
// word is ever empty. Execute relies on this when it uses an empty argument to mean that none was
// given.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string holds an unspecified value, so it must be cleared before the next word
      // is built in it.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t limit) {
  std::string text;
  // Room for a space, two hex digits and the terminating null.
  char buffer[4];
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    std::snprintf(buffer, sizeof(buffer), i == 0 ? "%02x" : " %02x", bytes[i]);
    text += buffer;
  }
  // The count is the full size, not what was left out: bytes 1, 2, 3 with a limit of 2 give "01 02
  // ... (3 bytes)".
  if (bytes.size() > limit) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// The command code of a frame's payload, for the log.
std::string FrameCommand(const std::vector<uint8_t>& payload) {
  if (payload.size() < 2) return "";
  // The low byte comes first: 02 00 is code 2 and gives " noise (2)". The leading space lets Log
  // append the result directly to the receipt's kind.
  const int code = payload[0] | (payload[1] << 8);
  return " " + std::string(CommandName(code)) + " (" + std::to_string(code) + ")";
}

std::string Unknown(std::string_view line) {
  return "unknown command \"" + std::string(line) + "\"; type help for the list\n";
}

}  // namespace

// Nothing ties this text to the parsing, so a verb added to Execute or ModuleCommand must be added
// here by hand.
std::string OperatorConsole::HelpText() {
  return "commands (a for module A, b for module B):\n"
         "  a lift          lift the handset\n"
         "  a hangup        put the handset down\n"
         "  a dial 1234*#   dial digits (0-9, *, #, A-D)\n"
         "  a timeout       the dialling time-out\n"
         "  a pull          pull the module's cable (every line off)\n"
         "  a plug          plug it back in\n"
         "  a mute          the module stops sending its ready byte after commands\n"
         "  a unmute        it sends it again\n"
         "  a state         what the module holds, as JSON\n"
         "  a log           the latest bytes the module received\n"
         "  power off       the simulator's power fails (both modules: DCD on, DSR off)\n"
         "  power on        the power comes back (both modules restart)\n"
         "  help            this list\n"
         "  quit            stop the emulator\n";
}

OperatorConsole::Reply OperatorConsole::Execute(std::string_view line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return {};
  const std::string first = Lower(words[0]);
  if (words.size() == 1 && first == "help") return {HelpText()};
  if (words.size() == 1 && first == "quit") return {"stopping\n", true};
  // Any second word other than off or on falls through to the unknown-command reply at the end.
  if (first == "power" && words.size() == 2) {
    const std::string state = Lower(words[1]);
    if (state == "off") {
      for (PeltaModule* module : modules_) module->FailPower();
      return {"simulator power failed: DCD on, DSR off on both modules\n"};
    }
    if (state == "on") {
      for (PeltaModule* module : modules_) module->RestorePower();
      return {"simulator power restored: both modules restarted at 9600 bit/s\n"};
    }
  }
  if ((first == "a" || first == "b") && (words.size() == 2 || words.size() == 3)) {
    const int channel = first == "a" ? 0 : 1;
    // The argument keeps its case, unlike the verb, so that Dial can echo the digits as they were
    // typed.
    const std::string argument = words.size() == 3 ? words[2] : "";
    const std::string reply = ModuleCommand(channel, Lower(words[1]), argument);
    return {reply.empty() ? Unknown(line) : reply};
  }
  return {Unknown(line)};
}

// The reply to a command for one module; empty for a command it does not know.
std::string OperatorConsole::ModuleCommand(int channel, std::string_view verb,
                                           std::string_view argument) {
  PeltaModule& module = *modules_[channel];
  const std::string name = std::string(1, static_cast<char>('A' + channel)) + ": ";
  // Must stand before the next test, which refuses an argument for every other verb: "a lift now"
  // is unknown, and so is "a dial" without digits.
  if (verb == "dial") return argument.empty() ? "" : Dial(channel, argument);
  if (!argument.empty()) return "";
  // Shared by the three handset events, whose calls return false when nothing could be sent.
  const auto event = [&](bool sent, const char* what) {
    return name + (sent ? std::string(what) : "nothing sent: the line is cut") + "\n";
  };
  if (verb == "lift") return event(module.LiftHandset(), "handset lifted");
  if (verb == "hangup") return event(module.HangUp(), "handset put down");
  if (verb == "timeout") return event(module.DialTimeout(), "dialling timed out");
  if (verb == "pull") {
    module.UnplugCable();
    return name + "cable pulled\n";
  }
  if (verb == "plug") {
    module.PlugCable();
    return name + "cable plugged in\n";
  }
  if (verb == "mute") {
    module.SetReadyAnswers(false);
    return name + "no ready byte after commands\n";
  }
  if (verb == "unmute") {
    module.SetReadyAnswers(true);
    return name + "ready byte after commands\n";
  }
  if (verb == "state") return module.StateJson() + "\n";
  if (verb == "log") return Log(channel);
  return "";
}

std::string OperatorConsole::Dial(int channel, std::string_view digits) {
  const std::string name = std::string(1, static_cast<char>('A' + channel)) + ": ";
  // All characters are translated before the first digit is sent, so a character that cannot be
  // dialled, even the last one, leaves the module untouched.
  std::vector<int16_t> codes;
  for (const char c : digits) {
    // Upper-casing lets a to d be typed in either case; the unsigned char cast keeps toupper
    // defined for characters with negative values.
    const int16_t code = DigitCode(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (code == kNoDigitCode)
      return name + "cannot dial '" + std::string(1, c) + "': digits are 0-9, *, #, A-D\n";
    codes.push_back(code);
  }
  for (const int16_t code : codes) {
    if (!modules_[channel]->DialDigit(code)) return name + "nothing sent: the line is cut\n";
  }
  return name + "dialled " + std::string(digits) + "\n";
}

std::string OperatorConsole::Log(int channel) const {
  // A local copy, so the count and the indices below stay valid while the module goes on
  // receiving.
  const std::vector<Receipt> receipts = modules_[channel]->Receipts();
  const std::string name = std::string(1, static_cast<char>('A' + channel)) + ": ";
  if (receipts.empty()) return name + "nothing received\n";
  std::string text;
  // The comparison guards the unsigned subtraction, which would wrap to a huge index when there
  // are fewer receipts than kLogLines. With a limit of 20, 25 receipts would start at index 5 and
  // report 5 as not shown.
  const size_t first = receipts.size() > kLogLines ? receipts.size() - kLogLines : 0;
  if (first > 0) text += name + std::to_string(first) + " earlier receipts not shown\n";
  for (size_t i = first; i < receipts.size(); ++i) {
    const Receipt& receipt = receipts[i];
    text +=
        name + std::to_string(receipt.ticks) + " ms " + std::string(ReceiptKindName(receipt.kind));
    // Only a frame's bytes are read as starting with a command code; other kinds show just their
    // hex bytes.
    if (receipt.kind == ReceiptKind::Frame) text += FrameCommand(receipt.bytes);
    text += ": " + Hex(receipt.bytes, kLogBytes) + " at " + std::to_string(receipt.hostBaudRate) +
            " bit/s\n";
  }
  return text;
}

}  // namespace mirel::emu
