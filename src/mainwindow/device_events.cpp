// The watcher threads' side of the main window: starting them, the line-state poll they share,
// and the handlers of their messages about a lost module and a new exchange state.
#include <mutex>
#include <string>

#include "mainwindow/tform1.h"
#include "platform/number_text.h"
#include "platform/serial_ports.h"

namespace mirel {
namespace {

// The protocol lines of a pair of station states (A, B); a pair may have none.
struct StatePairLines {
  int16_t a;
  int16_t b;
  const char* first;
  const char* second;
};

// Tested in this order; a pair that is not here is reported as undefined.
constexpr StatePairLines kStatePairLines[] = {
    {kStationDialling, kStationAnswerTone, "ТС-A: Трубка снята, формируется сигнал ответа станции",
     nullptr},
    {kStationAnswerTone, kStationDialling, "ТС-B: Трубка снята, формируется сигнал ответа станции",
     nullptr},
    {kStationDialling, kStationBusy,
     "ТС-A: Формируется сигнал \"занято\", т.к. неправильно набран номер или истекло время "
     "ожидания набора первой цифры",
     nullptr},
    {kStationBusy, kStationDialling,
     "ТС-B: Формируется сигнал \"занято\", т.к. неправильно набран номер или истекло время "
     "ожидания набора первой цифры",
     nullptr},
    {kStationDialling, kStationRinging,
     "ТС-A: Номер набран верно, формируется сигнал контроля посылки вызова",
     "ТС-B: Формируется сигнал вызова - звонок"},
    {kStationRinging, kStationDialling,
     "ТС-B: Номер набран верно, формируется сигнал контроля посылки вызова",
     "ТС-A: Формируется сигнал вызова - звонок"},
    {kStationConnected, kStationConnected, "ТС-2: Соединение абонентов установлено", nullptr},
    {kStationConnected, kStationBusy,
     "ТС-A: Формируется сигнал \"занято\", т.к. визави \"положил трубку\"", nullptr},
    {kStationBusy, kStationConnected,
     "ТС-B: Формируется сигнал \"занято\", т.к. визави \"положил трубку\"", nullptr},
    {kStationBothLifted, kStationBothLifted,
     "ТС-2: Одновременно подняты трубки, формируется сигнал \"занято\"", nullptr},
    {kStationIdle, kStationIdle, "ТС-2: Коммутируемый канал в исходном состоянии", nullptr},
    // While the caller dials, the answer tone is off and nothing is reported.
    {kStationDialling, kStationToneStopped, nullptr, nullptr},
    {kStationToneStopped, kStationDialling, nullptr, nullptr},
};

// The number as "%u" prints an int16 argument.
std::string UnsignedText(int16_t value) { return std::to_string(static_cast<unsigned>(value)); }

}  // namespace

void TForm1::StartWatchers() {
  for (int channel = 0; channel < 2; ++channel) {
    SIM* port = Link.Port[channel].get();
    if (port == nullptr || !Link.IsModulePresent(channel)) continue;
    port->SetWatcherHooks(this);
    port->Resume();
  }
}

int16_t TForm1::PollLineState() { return Poller.PollLineState(); }

void TForm1::StationChangeFinished() { Poller.StationChangeFinished(); }

// Messages that arrive after the shut-down began are not handled: the program is ending.
void TForm1::StationChanged() {
  if (closing_) return;
  int16_t a = 0;
  int16_t b = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(Records.stationLock);
    a = Records.CurrentSettings[0].StationState;
    b = Records.CurrentSettings[1].StationState;
  }
  for (const StatePairLines& pair : kStatePairLines) {
    if (pair.a != a || pair.b != b) continue;
    if (pair.first != nullptr) Protocol().WriteProtocol(pair.first);
    if (pair.second != nullptr) Protocol().WriteProtocol(pair.second);
    return;
  }
  Protocol().WriteProtocol("ТС-2: Неопределенная ситуация (коды состояния каналов A = " +
                           UnsignedText(a) + " , B = " + UnsignedText(b) + ")");
}

// A message about a channel that is closed already is stale (the power-off handling of the other
// channel closed it): each loss is reported once.
void TForm1::DeviceLost(int32_t port) {
  if (firstPaint_ || closing_) return;
  const bool lostA = Link.Port[0] != nullptr && port == Link.Port[0]->GetPortParams().portNumber;
  const int lost = lostA ? 0 : 1;
  const int other = 1 - lost;
  SIM* lostPort = Link.Port[lost].get();
  if (lostPort == nullptr || !Link.IsModulePresent(lost)) return;

  if (lostPort->GetDCD()) {  // the simulator's power is off
    if (powerFailed) powerFailed();
    Protocol().WriteProtocol(lostA ? "Авария: Выключено питание имитатора"
                                   : "Авария: выключено питание имитатора");
    Records.CurrentSettings[lost].ModulePresent = 0;
    lostPort->ClosePort();
    SIM* otherPort = Link.Port[other].get();
    if (otherPort != nullptr && Link.IsModulePresent(other)) {
      // Its watcher is told to stop before the port goes, so it ends without a message.
      Records.CurrentSettings[other].ModulePresent = 0;
      otherPort->Terminate();
      otherPort->ClosePort();
    }
    // The shut-down ends the program.
    Form.Close(kExitPowerFailure,
               FormatC("the simulator's power failed (seen on channel %c, %s)", ChannelLetter(lost),
                       ComPortName(lostPort->PortNumber).c_str()));
    return;
  }
  if (moduleLost) moduleLost(lost);
  Protocol().WriteProtocol(ComPortName(lostPort->PortNumber) +
                           (lostA ? ": Отстыкован разъём RS-232-C от Pelta-A"
                                  : ": Отстыкован разъём RS-232-C от Pelta-B"));
  Records.CurrentSettings[lost].ModulePresent = 0;
  lostPort->ClosePort();
}

}  // namespace mirel
