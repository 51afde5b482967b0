#include "support/rig.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/working_configuration.h"

namespace mirel::test {
namespace {

constexpr int kStationStateCode = static_cast<int>(emu::CommandCode::StationState);
const int16_t kNumberOfB[] = {2, 13, 10};

uint8_t SpeedCode(int32_t speed) {
  switch (speed) {
    case 2400:
      return '1';
    case 4800:
      return '2';
    case 19200:
      return '4';
    case 38400:
      return '5';
    case 57600:
      return '6';
    default:
      return '7';
  }
}

std::string UpperCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

}  // namespace

RigOptions WatcherOptions(RigStart start) {
  return {.clock = RigClock::kSkipAhead,
          .moduleA = true,
          .moduleB = true,
          .folder =
              start == RigStart::kWindowStartedUp ? RigFolder::kConfiguration : RigFolder::kCurrent,
          .start = start,
          .readyForCalls = true};
}

RigPorts::RigPorts(Clock& clock, const std::map<std::string, std::string>& devices)
    : scripted_(&clock), devices_(devices) {
  for (const auto& [name, device] : devices) deviceNames_.insert(UpperCase(name));
}

void RigPorts::Connect(const std::string& comName, emu::ModuleEndpoint& module) {
  emulated_.Connect(comName, module);
  emulatedNames_.insert(UpperCase(comName));
}

std::unique_ptr<SerialBackend> RigPorts::Create(const std::string& comName) {
  const std::string name = UpperCase(comName);
  if (emulatedNames_.contains(name)) return emulated_.Create(comName);
  if (deviceNames_.contains(name)) return devices_.Create(comName);
  return scripted_.Create(comName);
}

Rig::Rig(RigOptions rigOptions)
    : options(std::move(rigOptions)),
      clock(ChosenClock()),
      ports(clock, options.devices),
      protocol(ProgramClock(), options.protocolFile),
      program{.link = {ProgramClock(), ports, ProgramOperator(),
                       options.dispatcher != nullptr ? *options.dispatcher : ui, protocol},
              .identificationText = options.identificationText,
              .endProcess = [this](int code) { exitCodes.push_back(code); },
              .activity = options.activity},
      link(services, records, options.identificationText),
      commands(records, options.sender == RigSender::kRecording
                            ? static_cast<CommandSender&>(sender)
                            : link) {
  if (options.folder != RigFolder::kCurrent) folder.emplace();
  if (options.folder == RigFolder::kConfiguration)
    WriteFileBytes(kConfigurationFile, WorkingConfiguration(options.mode, options.speed));
  const bool present[2] = {options.moduleA, options.moduleB};
  for (int channel = 0; channel < 2; ++channel) {
    if (!present[channel]) continue;
    if (options.moduleText != kIdentificationText) {
      emu::IdentificationOptions identification;
      identification.text = options.moduleText;
      module[channel].SetIdentification(identification);
    }
    ports.Connect(ComPortName(channel + 1), module[channel]);
  }
  if (options.readyForCalls)
    for (auto& m : module) m.SetReadyDelay(0);

  switch (options.start) {
    case RigStart::kNothing:
      break;
    case RigStart::kLinkIdentified:
      Identify(link);
      break;
    case RigStart::kWindow:
      window = NewWindow();
      break;
    case RigStart::kWindowIdentified:
      window = NewWindow();
      Identify(window->Link);
      break;
    case RigStart::kWindowStartedUp:
      StartProgram();
      break;
  }
  if (options.readyForCalls && window && Identified()) ReadyForCalls();
  for (auto& m : module) m.ClearLogs();
}

Clock& Rig::ChosenClock() {
  switch (options.clock) {
    case RigClock::kManual:
      return manualClock;
    case RigClock::kSteady:
      return steadyClock;
    case RigClock::kSkipAhead:
      return skipAheadClock;
  }
  return manualClock;
}

std::unique_ptr<TForm1> Rig::NewWindow() { return std::make_unique<TForm1>(program); }

void Rig::StartProgram() {
  window = NewWindow();
  window->ProtocolFormCreate();
  window->FormCreate();
  window->FormPaint();
}

void Rig::Identify(ModuleLink& target) {
  for (int channel = 0; channel < 2; ++channel)
    target.Port[channel] = std::make_unique<SIM>(services, channel + 1, options.speed);
  if (options.clock != RigClock::kSteady) {
    // Two identifications sleeping on one manual clock would each see the other's time pass; on
    // the skip-ahead clock only this thread skips its waits.
    for (int channel = 0; channel < 2; ++channel) target.IdentifyModule(channel);
    return;
  }
  // A second each on the real clock; they share nothing, so they run side by side.
  std::thread identifyB([&] { target.IdentifyModule(1); });
  target.IdentifyModule(0);
  identifyB.join();
}

void Rig::ReadyForCalls() {
  for (int channel = 0; channel < 2; ++channel)
    window->Commands.SetStationState(kStationIdle, channel);
  window->Commands.StorePhoneNumber(kNumberOfB, std::size(kNumberOfB), 1);
}

ScriptedSerial& Rig::AnsweringPort(int port, int32_t speed) {
  ScriptedSerial& serial = ports.Add(ComPortName(port));
  if (speed != 9600) {
    const std::vector<uint8_t> request = {'$', 'S', SpeedCode(speed)};
    serial.Reply(request, request);
  }
  serial.Reply({kEndOfFrame}, {kEndOfFrame});
  return serial;
}

std::unique_ptr<SIM> Rig::OpenSim(int port, int32_t speed) {
  ScriptedSerial& serial = AnsweringPort(port, speed);
  auto sim = std::make_unique<SIM>(services, port, speed);
  serial.ClearWritten();
  return sim;
}

bool Rig::Identified() {
  ModuleLink& used = window ? window->Link : link;
  return used.IsModulePresent(0) != 0 && used.IsModulePresent(1) != 0;
}

std::vector<std::string> Rig::Lines(size_t from) const { return ProtocolTexts(protocol, from); }

std::vector<std::vector<uint16_t>> Rig::ReceivedCommands(int channel) const {
  std::vector<std::vector<uint16_t>> words;
  for (const emu::CommandRecord& command : module[channel].Commands())
    words.push_back(command.words);
  return words;
}

std::vector<int> Rig::StationStates(int channel) const {
  std::vector<int> states;
  for (const emu::CommandRecord& command : module[channel].Commands()) {
    if (command.code == kStationStateCode && command.words.size() == 2)
      states.push_back(command.words[1]);
  }
  return states;
}

std::pair<int, int> Rig::States() {
  std::lock_guard<std::recursive_mutex> guard(window->Records.stationLock);
  return {window->Records.CurrentSettings[0].StationState,
          window->Records.CurrentSettings[1].StationState};
}

int Rig::Serve(int count, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int ran = 0;
  while (ran < count && std::chrono::steady_clock::now() < end) {
    const int now = ui.Pump();
    ran += now;
    if (now == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ran;
}

std::vector<std::string> ProtocolTexts(const ProtocolLog& log, size_t from) {
  constexpr size_t kStampLength = 21;  // "dd.mm.yyyy hh:nn:ss  "
  std::vector<std::string> texts;
  const ProtocolLines& lines = log.Lines();
  for (size_t i = from; i < lines.size(); ++i)
    texts.emplace_back(lines[i].size() >= kStampLength ? lines[i].substr(kStampLength) : lines[i]);
  return texts;
}

}  // namespace mirel::test
