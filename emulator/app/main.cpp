// pelta-emu: two emulated Pelta modules, A and B, each served as a network serial port (Telnet
// with RFC 2217 Com Port Control), so that Mirel runs end to end without hardware. An operator
// console on standard input (or on a named pipe) plays the lines and the faults.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "live_stream.h"
#include "operator_console.h"
#include "pelta_module.h"
#include "platform/clock.h"
#include "platform/errno_text.h"
#include "program_version.h"
#include "rfc2217_server.h"

namespace {

using mirel::emu::ModuleIdentity;
using mirel::emu::OperatorConsole;
using mirel::emu::PeltaModule;
using mirel::emu::Rfc2217Server;

constexpr char kUsage[] =
    "usage: pelta-emu [--bind ADDRESS] [--port-a PORT] [--port-b PORT] [--console FIFO]\n"
    "                 [--unpaced]\n"
    "\n"
    "Serves emulated Pelta modules A and B as RFC 2217 network serial ports. Bytes travel\n"
    "at the bit rate the program set, one byte every 10 bits' time, as on a real line.\n"
    "  --bind ADDRESS   address to listen on (default 127.0.0.1; the ports have no access\n"
    "                   control, so serve other hosts only on a trusted network)\n"
    "  --port-a PORT    TCP port of module A (default 7001; 0 picks a free one)\n"
    "  --port-b PORT    TCP port of module B (default 7002; 0 picks a free one)\n"
    "  --console FIFO   read console commands from this named pipe (created if missing)\n"
    "                   instead of standard input\n"
    "  --unpaced        bytes travel in no time, for fast tests\n"
    "  --audio-a PATH, --audio-b PATH\n"
    "                   stream each side of the software channel over a local socket at PATH:\n"
    "                   raw PCM, s16le mono; the client writes what its subscriber sends and\n"
    "                   reads what it hears, in real time, as the modules are set\n"
    "  --audio-rate HZ  the streams' sample rate (default 10000, the channel's own; another\n"
    "                   rate is converted, which adds 1.4 ... 3.6 ms each way)\n"
    "  --seed N         seed of the channel's noise (default: a random one, printed)\n"
    "  --version        print the version and exit\n"
    "Mirel reaches them with [COMPortDevices] COM1=rfc2217://127.0.0.1:7001 and\n"
    "COM2=rfc2217://127.0.0.1:7002 in its mirel.ini. The emulator runs until SIGTERM,\n"
    "SIGINT or the console command quit; type help on the console for its commands.\n";

struct Options {
  std::string bindAddress = "127.0.0.1";
  uint16_t portA = 7001;
  uint16_t portB = 7002;
  std::string consoleFifo;  // empty: standard input
  mirel::emu::Pacing pacing = mirel::emu::Pacing::LineSpeed;
  std::string audioA, audioB;  // empty: no streams
  int audioRate = 10000;
  std::optional<uint64_t> seed;
};

std::optional<long long> ParseNumber(const char* text, long long low, long long high) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<uint16_t> ParsePort(const char* text) {
  const std::optional<long long> port = ParseNumber(text, 0, 65535);
  if (!port) return std::nullopt;
  return static_cast<uint16_t>(*port);
}

// Options, or nothing after printing why they are wrong (or the usage, when asked for).
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
  Options options;
  exitCode = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return std::nullopt;
    }
    if (option == "--version") {
      std::printf("pelta-emu %s\n", std::string(mirel::kProgramVersion).c_str());
      exitCode = 0;
      return std::nullopt;
    }
    if (option == "--unpaced") {
      options.pacing = mirel::emu::Pacing::Unpaced;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "pelta-emu: %s needs a value\n%s", argv[i], kUsage);
      return std::nullopt;
    }
    const char* value = argv[++i];
    if (option == "--bind") {
      options.bindAddress = value;
    } else if (option == "--port-a" || option == "--port-b") {
      const std::optional<uint16_t> port = ParsePort(value);
      if (!port) {
        std::fprintf(stderr, "pelta-emu: %s: \"%s\" is not a TCP port (0 ... 65535)\n", argv[i - 1],
                     value);
        return std::nullopt;
      }
      (option == "--port-a" ? options.portA : options.portB) = *port;
    } else if (option == "--console") {
      options.consoleFifo = value;
    } else if (option == "--audio-a" || option == "--audio-b") {
      (option == "--audio-a" ? options.audioA : options.audioB) = value;
    } else if (option == "--audio-rate" || option == "--seed") {
      const bool rate = option == "--audio-rate";
      const std::optional<long long> number =
          rate ? ParseNumber(value, 4000, 192000)
               : ParseNumber(value, 0, std::numeric_limits<long long>::max());
      if (!number) {
        std::fprintf(stderr, "pelta-emu: %s: \"%s\" is not %s\n", argv[i - 1], value,
                     rate ? "a sample rate (4000 ... 192000 Hz)" : "a seed (0 or more)");
        return std::nullopt;
      }
      if (rate) {
        options.audioRate = static_cast<int>(*number);
      } else {
        options.seed = static_cast<uint64_t>(*number);
      }
    } else {
      std::fprintf(stderr, "pelta-emu: unknown option %s\n%s", argv[i - 1], kUsage);
      return std::nullopt;
    }
  }
  if (options.audioA.empty() != options.audioB.empty()) {
    std::fprintf(stderr, "pelta-emu: --audio-a and --audio-b go together\n%s", kUsage);
    return std::nullopt;
  }
  return options;
}

// The host part of a URL: an IPv6 address goes in brackets.
std::string UrlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// The console's named pipe, opened for reading and writing: the emulator then holds a writer
// itself, so the pipe never reads as ended when an operator's writer closes. -1 after a message.
int OpenConsoleFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "pelta-emu: cannot create %s: %s\n", path.c_str(),
                 mirel::ErrnoText(errno).c_str());
    return -1;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    std::fprintf(stderr, "pelta-emu: %s exists and is not a named pipe\n", path.c_str());
    return -1;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    std::fprintf(stderr, "pelta-emu: cannot open %s: %s\n", path.c_str(),
                 mirel::ErrnoText(errno).c_str());
  return fd;
}

// SIGTERM and SIGINT arrive as readable data on a descriptor; blocked before any thread starts,
// so that every thread inherits the mask and none is interrupted by them.
int TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

ModuleIdentity IdentityA() {
  ModuleIdentity identity;
  identity.HardwareCode = 0x0103;
  identity.SerialNumber = 1207;
  identity.FirmwareVersion = 131;
  identity.ModifiedYear = 2021;
  identity.ModifiedMonth = 3;
  identity.ModifiedDay = 15;
  identity.CalibratedYear = 2021;
  identity.CalibratedMonth = 4;
  identity.CalibratedDay = 2;
  return identity;
}

ModuleIdentity IdentityB() {
  ModuleIdentity identity = IdentityA();
  identity.SerialNumber = 1208;
  identity.CalibratedDay = 6;
  return identity;
}

void Identify(PeltaModule& module, const ModuleIdentity& identity) {
  mirel::emu::IdentificationOptions options;
  options.block = mirel::emu::IdentificationBlock(identity);
  module.SetIdentification(options);
}

// Reads console lines from fd and runs them until quit, a termination signal, or (for a
// descriptor that can end) the end of input, after which it waits for a signal alone.
int Serve(int consoleFd, int signalFd, OperatorConsole& console) {
  std::string pending;
  for (;;) {
    pollfd entries[2] = {{signalFd, POLLIN, 0}, {consoleFd, POLLIN, 0}};
    const int count = consoleFd >= 0 ? 2 : 1;
    if (poll(entries, count, -1) < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "pelta-emu: poll: %s\n", mirel::ErrnoText(errno).c_str());
      return 1;
    }
    if (entries[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof(info)) > 0)
        std::printf("pelta-emu: %s, stopping\n", strsignal(static_cast<int>(info.ssi_signo)));
      return 0;
    }
    if (count < 2 || entries[1].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(consoleFd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) {
      pending.append(buffer, static_cast<size_t>(got));
    } else {
      // The console ended: a last line without its line end still counts, and the modules are
      // served on until a signal comes.
      pending += '\n';
      consoleFd = -1;
    }
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const OperatorConsole::Reply reply = console.Execute(pending.substr(0, newline));
      pending.erase(0, newline + 1);
      std::fputs(reply.text.c_str(), stdout);
      if (reply.quit) return 0;
    }
    if (consoleFd < 0) std::puts("pelta-emu: console input ended; serving until SIGTERM or SIGINT");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<Options> options = ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  // Output goes to a log file or a pipe as often as to a terminal; lines must not wait there.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);

  const int signalFd = TerminationSignals();
  if (signalFd < 0) {
    std::fprintf(stderr, "pelta-emu: signals: %s\n", mirel::ErrnoText(errno).c_str());
    return 1;
  }
  int consoleFd = STDIN_FILENO;
  if (!options->consoleFifo.empty()) {
    consoleFd = OpenConsoleFifo(options->consoleFifo);
    if (consoleFd < 0) return 1;
  }
  if (!IsLoopback(options->bindAddress)) {
    std::fprintf(stderr,
                 "pelta-emu: warning: serving on %s; anyone who reaches it can drive the "
                 "modules\n",
                 options->bindAddress.c_str());
  }

  mirel::SteadyClock clock;
  PeltaModule moduleA(clock, options->pacing);
  PeltaModule moduleB(clock, options->pacing);
  Identify(moduleA, IdentityA());
  Identify(moduleB, IdentityB());
  Rfc2217Server serverA(moduleA);
  Rfc2217Server serverB(moduleB);
  const struct {
    char letter;
    Rfc2217Server& server;
    uint16_t port;
  } modules[] = {{'A', serverA, options->portA}, {'B', serverB, options->portB}};
  for (const auto& module : modules) {
    if (!module.server.Start(options->bindAddress, module.port)) {
      std::fprintf(stderr, "pelta-emu: module %c: %s\n", module.letter,
                   module.server.LastErrorText().c_str());
      return 1;
    }
    std::printf("pelta-emu: module %c on rfc2217://%s:%u\n", module.letter,
                UrlHost(options->bindAddress).c_str(), module.server.Port());
  }
  std::printf("pelta-emu: console on %s; type help for the commands\n",
              options->consoleFifo.empty() ? "standard input" : options->consoleFifo.c_str());

  std::unique_ptr<mirel::channel::LiveStream> audio;
  if (!options->audioA.empty()) {
    const uint64_t seed = options->seed ? *options->seed : std::random_device{}();
    audio = std::make_unique<mirel::channel::LiveStream>(
        mirel::channel::LiveOptions{options->audioA, options->audioB, options->audioRate, seed},
        [&] { return std::pair(moduleA.State(), moduleB.State()); });
    std::string error;
    if (!audio->Start(error)) {
      std::fprintf(stderr, "pelta-emu: audio: %s\n", error.c_str());
      return 1;
    }
    std::printf("pelta-emu: audio A on %s, B on %s (s16le mono %d Hz), seed %llu\n",
                options->audioA.c_str(), options->audioB.c_str(), options->audioRate,
                static_cast<unsigned long long>(seed));
  }

  OperatorConsole console(moduleA, moduleB);
  return Serve(consoleFd, signalFd, console);
}
