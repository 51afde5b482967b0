#include "app/program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "gui/termination_signals.h"
#include "platform/errno_text.h"
#include "remote/program_commands.h"

namespace mirel {
namespace {

void WriteProblems(const char* section, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems)
    std::fprintf(stderr, "mirel: %s: [%s] %s\n", kConfigurationFile, section, problem.c_str());
}

// The shut-down has closed the protocol file when it ends the process, and nothing else needs
// tearing down. The process ends at once, without destructors: a watcher thread may be blocked
// handing a protocol line to this thread, which never serves it again, and the port objects'
// destructors would wait for that thread for ever.
void EndProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

StartSettings ReadStartSettings(const CommandLine& commandLine) {
  StartSettings settings{.devices = LoadDeviceSettings(kConfigurationFile),
                         .remote = remote::WithCommandLine(
                             remote::LoadRemoteSettings(kConfigurationFile), commandLine.remote)};
  WriteProblems(kDeviceSection, settings.devices.problems);
  WriteProblems(remote::kRemoteSection, settings.remote.problems);
  return settings;
}

Program::Program(const StartSettings& settings, UiThread& thread, OperatorServices& desk,
                 bool headless)
    : remoteSettings(settings.remote),
      ports(settings.devices.devices),
      services{.link = {thread.clock, ports, desk, thread.ui, thread.log},
               .identificationText =
                   settings.devices.identificationText.value_or(std::string(kIdentificationText)),
               .endProcess = EndProcess,
               .headless = headless,
               .activity = &thread.activity},
      core(services),
      commands(remote::ProgramCommandRows(core)),
      // Remote commands that act wait while the user-interface thread is inside a modal show or
      // an operation's wait; lines of queries only run inside a modal show.
      server({network, thread.ui, thread.steadyClock, thread.log, desk,
              [&activity = thread.activity] { return !activity.Busy(); }},
             commands, deviceStatus) {
  core.moduleLost = [this](int channel) { deviceStatus.Set(remote::ModuleLost(channel)); };
  core.powerFailed = [this] { deviceStatus.Set(remote::DeviceCondition::kPowerFailed); };
  core.Actions.commandsSent = [this](bool failed) {
    remote::ReportCommandsSent(deviceStatus, failed);
  };
}

void Program::CloseOnTerminationSignals(QObject& parent) {
  if (!InstallTerminationSignals(parent, [this] { core.Form.Close(); }))
    std::fprintf(stderr, "mirel: SIGTERM and SIGINT keep their default action: %s\n",
                 ErrnoText(errno).c_str());
}

bool Program::StartUp() {
  core.FormPaint();
  if (core.Closing() || !remoteSettings.enabled) return true;
  return server.Start(remoteSettings);
}

std::string Program::ServerFailure() const {
  return EndpointText(remoteSettings.listen.address, remoteSettings.listen.port) + ": " +
         network.LastErrorText();
}

}  // namespace mirel
