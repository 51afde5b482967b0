// The in-memory serial port that leads to a module emulator, and the factory of such ports.
#include "emulator_serial.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pelta_module.h"
#include "support/module_wire.h"
#include "support/rig.h"

namespace mirel::emu {
namespace {

using test::CommandFrame;
using test::SplitOutput;

// The rig is declared first because clock and module are references into it, and the factory knows
// one port name, COM1, which leads to the rig's first module. Tests therefore drive the port from
// the host's side and the same module from the operator's side.
class EmulatorSerialTest : public ::testing::Test {
 protected:
  EmulatorSerialTest() { factory.Connect("COM1", module); }

  test::Rig rig;
  ManualClock& clock = rig.manualClock;
  PeltaModule& module = rig.module[0];
  EmulatorPortFactory factory;
};

TEST_F(EmulatorSerialTest, UnknownPortDoesNotExist) {
  std::unique_ptr<SerialBackend> port = factory.Create("COM7");
  EXPECT_FALSE(port->Open());
  EXPECT_FALSE(port->IsOpen());
  EXPECT_NE(port->LastErrorText().find("no such device"), std::string::npos);
  EXPECT_NE(port->LastErrorText().find("COM7"), std::string::npos);
}

TEST_F(EmulatorSerialTest, PortNamesIgnoreLetterCase) {
  std::unique_ptr<SerialBackend> port = factory.Create("com1");
  ASSERT_TRUE(port->Open());
  // DSR read through the port shows that the lower-case name reached the connected module and not
  // just some port that opens.
  ModemLines lines;
  ASSERT_TRUE(port->GetModemLines(lines));
  EXPECT_TRUE(lines.dsr);
}

TEST_F(EmulatorSerialTest, OpensExclusively) {
  std::unique_ptr<SerialBackend> first = factory.Create("COM1");
  std::unique_ptr<SerialBackend> second = factory.Create("COM1");
  ASSERT_TRUE(first->Open());
  // Opening twice through the same object is refused too, and the refusal leaves the port open:
  // second still finds it busy on the next line.
  EXPECT_FALSE(first->Open());
  EXPECT_FALSE(second->Open());
  EXPECT_NE(second->LastErrorText().find("busy"), std::string::npos);
  first->Close();
  EXPECT_TRUE(second->Open());
  second.reset();  // closing by destruction frees the module as well
  // The temporary port is destroyed at the end of this statement, so it needs no Close.
  EXPECT_TRUE(factory.Create("COM1")->Open());
}

TEST_F(EmulatorSerialTest, PassesBytesAtTheConfiguredRate) {
  std::unique_ptr<SerialBackend> port = factory.Create("COM1");
  ASSERT_TRUE(port->Open());
  LineSettings settings;
  // The module starts at 9600 bit/s. A byte sent at 19200 is still written successfully but
  // arrives as garbage, so a true result from WriteByte says nothing about whether the module
  // understood it.
  settings.baudRate = 19200;
  ASSERT_TRUE(port->Configure(settings));
  ASSERT_TRUE(port->WriteByte(0x0D));
  EXPECT_EQ(module.Receipts().back().kind, ReceiptKind::Garbage);

  settings.baudRate = 9600;
  ASSERT_TRUE(port->Configure(settings));
  ASSERT_TRUE(port->WriteByte(0x0D));
  EXPECT_EQ(module.Receipts().back().kind, ReceiptKind::LinkCheck);
  // The answer to the link check needs time on the manual clock before it can be read.
  clock.Advance(1000);
  int queued = 0;
  ASSERT_TRUE(port->QueuedInput(queued));
  // The answer is the echoed 0x0D followed by the identification text, at least 32 bytes together.
  EXPECT_GT(queued, 31);
  uint8_t byte = 0;
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, 0x0D);
  ASSERT_TRUE(port->Purge());
  ASSERT_TRUE(port->QueuedInput(queued));
  EXPECT_EQ(queued, 0);
  // With an empty queue ReadByte returns false at once instead of waiting for a byte.
  EXPECT_FALSE(port->ReadByte(byte));
}

// The owner is woken when the module sends of its own accord or its lines change; the bytes the
// module answers with fall due as its clock passes, and the port tells when to look: once the
// host's frame has reached the module, then at the tick its ready byte is there.
TEST_F(EmulatorSerialTest, WakesItsOwnerAndTellsWhenAnAnswerFallsDue) {
  PeltaModule paced(clock, Pacing::LineSpeed);  // 9600 bit/s: a byte takes 1041 us
  factory.Connect("COM2", paced);
  WakeSignal wake;
  std::unique_ptr<SerialBackend> port = factory.Create("COM2");
  port->SetWakeSignal(&wake);
  ASSERT_TRUE(port->Open());
  ASSERT_TRUE(port->Configure({}));
  EXPECT_EQ(port->MsToUnsignalledInput(), kEverythingSignalled);

  const std::vector<uint8_t> frame = test::CommandFrame({0x0004, 0x0041});  // 6 bytes
  ASSERT_EQ(frame.size(), 6u);
  for (const uint8_t byte : frame) ASSERT_TRUE(port->WriteByte(byte));
  EXPECT_EQ(port->MsToUnsignalledInput(), 7);  // arrives at 6.25 ms
  clock.Advance(7);
  EXPECT_EQ(port->MsToUnsignalledInput(), 4);  // ready byte at 6.25 + 3 + 1.04 ms
  clock.Advance(4);
  int queued = 0;
  ASSERT_TRUE(port->QueuedInput(queued));
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(port->MsToUnsignalledInput(), kEverythingSignalled);

  const std::vector<std::function<void()>> unprompted = {[&] { paced.LiftHandset(); },
                                                         [&] { paced.SetAcceptingData(false); },
                                                         [&] { paced.UnplugCable(); }};
  for (const auto& act : unprompted) {
    const uint64_t seen = wake.Count();
    act();
    EXPECT_NE(wake.Count(), seen);
  }
}

TEST_F(EmulatorSerialTest, ModemLinesComeFromTheModule) {
  std::unique_ptr<SerialBackend> port = factory.Create("COM1");
  ASSERT_TRUE(port->Open());
  module.FailPower();
  ModemLines lines;
  ASSERT_TRUE(port->GetModemLines(lines));
  EXPECT_FALSE(lines.dsr);
  EXPECT_FALSE(lines.cts);
  EXPECT_TRUE(lines.dcd);
}

// Each DSR change since the opening is told once, with the time it happened, however late the
// owner asks; CTS and DCD changes are not DSR changes.
TEST_F(EmulatorSerialTest, TellsEachDsrChangeSinceTheOpeningWithItsTime) {
  // These two changes come before the opening, so the first TakeDsrChange must not report them.
  module.UnplugCable();
  module.PlugCable();
  std::unique_ptr<SerialBackend> port = factory.Create("COM1");
  ASSERT_TRUE(port->Open());
  DsrChange change;
  EXPECT_EQ(port->TakeDsrChange(change), DsrReport::NoChange);

  // This changes the module's readiness for data and must not add an entry to the DSR changes
  // expected below.
  module.SetAcceptingData(false);
  clock.Advance(10);
  module.UnplugCable();
  clock.Advance(25);
  module.PlugCable();
  clock.Advance(100);
  // Ages count back from the moment of asking. The cable is pulled at 10 ms, plugged in at 35 ms
  // and asked about at 135 ms, which gives 125 and 100, the older change first.
  const std::vector<std::pair<bool, uint32_t>> expected = {{false, 125}, {true, 100}};
  for (const auto& [on, age] : expected) {
    ASSERT_EQ(port->TakeDsrChange(change), DsrReport::Changed);
    EXPECT_EQ(change.on, on);
    EXPECT_EQ(change.ageMs, age);
  }
  EXPECT_EQ(port->TakeDsrChange(change), DsrReport::NoChange);

  port->Close();
  module.UnplugCable();  // nobody listens any more
  // A closed port answers CannotTell, which is distinct from NoChange: the owner must not take
  // silence for a steady line.
  EXPECT_EQ(port->TakeDsrChange(change), DsrReport::CannotTell);
}

TEST_F(EmulatorSerialTest, EveryCallOnAClosedPortFails) {
  // Built directly on the module and never opened, so each call below meets a closed port.
  EmulatorSerial port("COM1", &module);
  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"configure", [&] { return port.Configure(LineSettings{}); }},
      {"lines",
       [&] {
         ModemLines lines;
         return port.GetModemLines(lines);
       }},
      {"queued",
       [&] {
         int count;
         return port.QueuedInput(count);
       }},
      {"read",
       [&] {
         uint8_t byte;
         return port.ReadByte(byte);
       }},
      {"write", [&] { return port.WriteByte(0x0D); }},
      {"purge", [&] { return port.Purge(); }},
      {"clear", [&] { return port.ClearError(); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_FALSE(call()) << name;
    EXPECT_NE(port.LastErrorText().find("not open"), std::string::npos) << name;
  }
  // The refused WriteByte must not have reached the module either.
  EXPECT_TRUE(module.Receipts().empty());
}

// A host thread sends commands and waits for each ready byte while another thread makes the
// module report events and reads its state: nothing is lost and nothing races.
TEST_F(EmulatorSerialTest, CommandsAndEventsFromTwoThreads) {
  constexpr int kCommands = 200;
  constexpr int kEvents = 300;
  std::unique_ptr<SerialBackend> port = factory.Create("COM1");
  ASSERT_TRUE(port->Open());
  ASSERT_TRUE(port->Configure(LineSettings{}));

  // The host thread alone touches received and readyBytes until it is joined, so they need no
  // lock; the port and the module are what the two threads share.
  std::vector<uint8_t> received;
  int readyBytes = 0;
  std::thread host([&] {
    for (int i = 0; i < kCommands; ++i) {
      for (const uint8_t byte : CommandFrame({17, static_cast<uint16_t>(i)})) port->WriteByte(byte);
      const int before = readyBytes;
      // The pass limit turns a lost ready byte into a failed count at the end instead of a test
      // that hangs.
      for (int pass = 0; pass < 100000 && readyBytes == before; ++pass) {
        int queued = 0;
        uint8_t byte = 0;
        if (port->QueuedInput(queued) && queued > 0 && port->ReadByte(byte)) {
          received.push_back(byte);
          if (byte == 0x06) ++readyBytes;  // never raw inside the module's frames
        } else {
          clock.Sleep(1);
        }
      }
    }
  });
  std::thread events([&] {
    for (int i = 0; i < kEvents; ++i) {
      // The digits run from 0 to 15 over and over, so the event words include 6, the value of the
      // ready byte.
      module.DialDigit(static_cast<int16_t>(i % 16));
      ModemLines lines;
      port->GetModemLines(lines);
      EXPECT_TRUE(lines.dsr);
      (void)module.StateJson();
      std::this_thread::yield();
    }
  });
  host.join();
  events.join();
  // Event bytes may still be on their way when the host has its last ready byte; this lets them
  // arrive before the rest is drained.
  clock.Advance(10);
  uint8_t byte = 0;
  while (port->ReadByte(byte)) received.push_back(byte);

  EXPECT_EQ(readyBytes, kCommands);
  EXPECT_EQ(module.Commands().size(), static_cast<size_t>(kCommands));
  // Commands carry the relay codes 0 to 199 in order, so the last one must be in force.
  EXPECT_EQ(module.State().RelayCode, kCommands - 1);
  int eventFrames = 0;
  for (const test::OutputItem& item : SplitOutput(received)) {
    if (item.frame) {
      ++eventFrames;
      // Two 16-bit words, 1 and the event. Another size would mean that bytes of two frames or a
      // ready byte were mixed in.
      EXPECT_EQ(item.bytes.size(), 4u);
    }
  }
  EXPECT_EQ(eventFrames, kEvents);
}

}  // namespace
}  // namespace mirel::emu
