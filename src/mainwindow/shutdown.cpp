// The close request and the shut-down: whoever asks for it, the shut-down ends the process.
#include <cstdio>

#include "mainwindow/tform1.h"
#include "platform/clock.h"

namespace mirel {
namespace {

constexpr uint32_t kWatcherStopMs = 100;
constexpr uint32_t kShutdownCommandMs = 1000;
constexpr uint32_t kLastLineMs = 1000;

constexpr const char* kSaveQuestion = "Сохранить параметры в mirel.ini?";

}  // namespace

void TForm1::CloseByOperator() {
  if (closing_ || askingToSave_) return;
  if (services_.headless || !Actions.SettingsChanged()) {
    Form.Close();
    return;
  }
  askingToSave_ = true;
  // Never on top of an operation that waits (the close box reaches the window meanwhile): the
  // question comes, as a hand-over, once the wait is over.
  if (services_.activity != nullptr && services_.activity->Waiting()) {
    services_.link.ui.Post([this] {
      askingToSave_ = false;
      CloseByOperator();
    });
    return;
  }
  const Answer answer = services_.link.operatorServices.Question(Form.Caption(), kSaveQuestion);
  askingToSave_ = false;
  // Another close request meanwhile (a signal, the power failure) ends the program unasked.
  if (closing_ || answer == Answer::kCancel) return;
  if (answer == Answer::kYes && !Actions.SaveConfiguration(kConfigurationFile).IsDone()) return;
  Form.Close();
}

// A request that arrives inside a modal show or a wait (a signal, the close box, a module's power
// failure) must not shut down on top of the operation that opened it, which may hold a channel's
// command lock further up this thread: the activity holds it until that operation has returned.
void TForm1::RequestClose() {
  if (closing_) return;
  closing_ = true;
  if (services_.activity != nullptr) {
    services_.activity->RequestClose([this] { FormClose(); });
  } else {
    FormClose();
  }
}

void TForm1::FormClose() {
  if (shutDown_) return;
  shutDown_ = true;
  closing_ = true;
  if (shuttingDown) shuttingDown();
  Clock& clock = services_.link.clock;

  // The watchers are only asked to stop; the commands below share the exchange's locks with a
  // poll that may still be under way.
  for (int channel = 0; channel < 2; ++channel) {
    if (Link.IsModulePresent(channel) && Link.Port[channel] != nullptr)
      Link.Port[channel]->Terminate();
  }
  Delay(clock, kWatcherStopMs);
  for (int channel = 0; channel < 2; ++channel) {
    if (!Link.IsModulePresent(channel) || Link.Port[channel] == nullptr) continue;
    Commands.SendShutdownCommand(channel);
    Delay(clock, kShutdownCommandMs);
    Link.Port[channel]->ClosePort();
  }
  Protocol().WriteProtocol("Завершение работы программы Mirel");
  Delay(clock, kLastLineMs);
  Protocol().CloseFile();
  const ExitCode code = Form.CloseCode();
  if (code != kExitOperator) std::fprintf(stderr, "mirel: %s\n", Form.CloseReason().c_str());
  if (services_.endProcess) services_.endProcess(code);
}

}  // namespace mirel
