/*
 * Checks the Telnet codec in both directions and the option negotiator above it. Byte streams go
 * into a TelnetDecoder, whose callbacks a handler turns into one text log, so order and content
 * are compared together. The encoding functions are compared with literal wire bytes, and one
 * round trip joins both halves. The negotiator is driven by scripted steps, and then two of them
 * exchange their output until neither has anything to send. Most tests are table rows, so a new
 * case usually needs only a new row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/telnet_codec.h"

namespace mirel::telnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives two lower-case digits per byte with single spaces between, so {0x00, 0x0D} becomes "00 0d"
// and no bytes give an empty text. Comparing these texts instead of vectors makes a failed
// expectation show the bytes as they are written in the tables.
std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  char digits[4];
  for (const uint8_t byte : bytes) {
    std::snprintf(digits, sizeof(digits), "%02x", byte);
    // Has to run before the digits are appended: an empty text is how the first byte is
    // recognised, which gets no space before it.
    text += text.empty() ? "" : " ";
    text += digits;
  }
  return text;
}

// Writes every event as a short word, in the order the decoder reported them.
class RecordingHandler final : public TelnetDecoder::Handler {
 public:
  void OnData(uint8_t byte) override { Add("d" + Hex(std::span(&byte, 1))); }
  void OnNegotiation(uint8_t verb, uint8_t option) override {
    // The index works because the Telnet verbs are consecutive from WILL, 251, to DONT, 254, in
    // this order: DO is 253, so 253 - 251 = 2 picks "DO". The handler must not be called with any
    // other verb.
    const char* names[] = {"WILL", "WONT", "DO", "DONT"};
    Add(std::string(names[verb - kWill]) + " " + std::to_string(option));
  }
  // The brackets stay even around an empty value, so a poll is logged as "CP7[]" and can be told
  // from a command that was never reported.
  void OnComPort(uint8_t command, std::span<const uint8_t> value) override {
    Add("CP" + std::to_string(command) + "[" + Hex(value) + "]");
  }
  std::string log;

 private:
  void Add(const std::string& event) { log += (log.empty() ? "" : ",") + event; }
};

struct DecodeCase {
  const char* name;
  Bytes input;
  // The complete log expected, in the form RecordingHandler writes: "d41" for a data byte, "WILL
  // 44" for a negotiation, "CP101[00 00 25 80]" for a Com Port command, joined by commas without
  // spaces.
  std::string events;
};
// GoogleTest finds this overload by the argument's type and prints the row's name instead of a
// dump of the struct's memory.
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << row.name; }

class TelnetDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Feeds one decoder piece by piece, so whatever it has half read must survive from one Feed to the
// next. The cuts must be ascending offsets within the input: three bytes with cuts {1, 2} are fed
// as [0,1), [1,2) and, after the loop, [2,3). Decoder and handler are new for each call, so runs
// do not affect each other.
std::string Decode(const Bytes& input, const std::vector<size_t>& cuts) {
  TelnetDecoder decoder;
  RecordingHandler handler;
  size_t start = 0;
  for (const size_t cut : cuts) {
    decoder.Feed(std::span(input).subspan(start, cut - start), handler);
    start = cut;
  }
  // Feeds what follows the last cut; with no cuts this is the whole input in one call.
  decoder.Feed(std::span(input).subspan(start), handler);
  return handler.log;
}

TEST_P(TelnetDecodeTest, GivesTheSameEventsHoweverTheInputIsSplit) {
  const DecodeCase& row = GetParam();
  EXPECT_EQ(Decode(row.input, {}), row.events) << "in one piece";
  std::vector<size_t> everyByte;
  for (size_t i = 1; i < row.input.size(); ++i) everyByte.push_back(i);
  EXPECT_EQ(Decode(row.input, everyByte), row.events) << "byte by byte";
  // Tries each split into two non-empty pieces, so a boundary falls once between an IAC and its
  // command, once between the two halves of a doubled IAC, and once at every place inside a value.
  for (size_t cut = 1; cut < row.input.size(); ++cut) {
    EXPECT_EQ(Decode(row.input, {cut}), row.events) << "split at " << cut;
  }
}

// Builds a subnegotiation ten bytes longer than kMaxSubnegotiation in its filler alone, properly
// ended by IAC SE, then a data byte and a short valid command. The expected log "d41,CP107[30]"
// demands that the long one is dropped whole, neither cut short and reported nor spilled out as
// data, and that decoding resumes right after its end.
Bytes RunawaySubnegotiation() {
  Bytes input = {kIac, kSb, kOptionComPort, 0};
  input.insert(input.end(), kMaxSubnegotiation + 10, 'x');
  input.insert(input.end(), {kIac, kSe, 'A', kIac, kSb, kOptionComPort, 107, 0x30, kIac, kSe});
  return input;
}

// Some rows depend on how IACs pair up. In EscapedIacInsideValue five stand in a row: the first
// four are two escaped 0xff bytes, and the fifth belongs to SE and ends the value. In
// CommandInsideSubnegotiationBreaksItOff the unfinished value is lost, but the WILL that
// interrupts it counts, and 'E' is data again. The last argument makes each row's name part of the
// test name, so names must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetDecodeTest,
    testing::Values(
        DecodeCase{"PlainData", {'A', 0x00, 0x0D}, "d41,d00,d0d"},
        DecodeCase{"DoubledIacIsOneDataByte", {kIac, kIac, kIac, kIac, 'B'}, "dff,dff,d42"},
        DecodeCase{"Negotiations",
                   {kIac, kWill, 44, kIac, kWont, 1, kIac, kDo, 0, kIac, kDont, 3},
                   "WILL 44,WONT 1,DO 0,DONT 3"},
        DecodeCase{"BaudRateAnswerKeepsItsPlaceInTheData",
                   {'A', kIac, kSb, kOptionComPort, 101, 0, 0, 0x25, 0x80, kIac, kSe, 'B'},
                   "d41,CP101[00 00 25 80],d42"},
        DecodeCase{"EscapedIacInsideValue",
                   {kIac, kSb, kOptionComPort, 101, 0, 0, kIac, kIac, kIac, kIac, kIac, kSe},
                   "CP101[00 00 ff ff]"},
        DecodeCase{"EmptyValueIsAPoll", {kIac, kSb, kOptionComPort, 7, kIac, kSe}, "CP7[]"},
        DecodeCase{"OtherOptionsSubnegotiationIgnored", {kIac, kSb, 24, 1, kIac, kSe, 'C'}, "d43"},
        DecodeCase{"SubnegotiationWithoutCommandIgnored",
                   {kIac, kSb, kOptionComPort, kIac, kSe, kIac, kSb, kIac, kSe, 'D'},
                   "d44"},
        DecodeCase{"OtherCommandsAndStraySeCarryNothing",
                   {'a', kIac, 241, 'b', kIac, 249, kIac, kSe, kIac, 244, 'c'},
                   "d61,d62,d63"},
        DecodeCase{"CommandInsideSubnegotiationBreaksItOff",
                   {kIac, kSb, kOptionComPort, 101, 0, kIac, kWill, 3, 'E'},
                   "WILL 3,d45"},
        DecodeCase{"IacIacInsideBrokenSubnegotiationNotData",
                   {kIac, kSb, kOptionComPort, 0, kIac, kIac, 'x', kIac, kDo, 44},
                   "DO 44"},
        DecodeCase{"RunawaySubnegotiationDroppedAndDecoderRecovers", RunawaySubnegotiation(),
                   "d41,CP107[30]"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(TelnetDecodeTest, ResetDropsAHalfReadSubnegotiation) {
  TelnetDecoder decoder;
  RecordingHandler handler;
  const Bytes half = {kIac, kSb, kOptionComPort, 101, 0};
  decoder.Feed(half, handler);
  decoder.Reset();
  // Without the Reset, 'A' would join the open value and IAC SE would complete it, giving
  // "CP101[00 41],d42". After it, 'A' is plain data and the stray SE carries nothing.
  const Bytes next = {'A', kIac, kSe, 'B'};
  decoder.Feed(next, handler);
  EXPECT_EQ(handler.log, "d41,d42");
}

struct EncodeCase {
  const char* name;
  // Already encoded when the row is built, so the test body only has to compare.
  Bytes encoded;
  Bytes expected;
};
void PrintTo(const EncodeCase& row, std::ostream* out) { *out << row.name; }

class TelnetEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(TelnetEncodeTest, WritesTheWireForm) {
  EXPECT_EQ(Hex(GetParam().encoded), Hex(GetParam().expected));
}

// Collects what an appending function writes into an empty buffer. The parameter is a plain
// function pointer, so the lambdas passed here cannot capture anything.
Bytes Encoded(void (*encode)(Bytes&)) {
  Bytes out;
  encode(out);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TelnetEncodeTest,
    testing::Values(
        EncodeCase{"DataByte", Encoded([](Bytes& out) { AppendData(out, 0x41); }), {0x41}},
        EncodeCase{
            "IacDataByteDoubled", Encoded([](Bytes& out) { AppendData(out, kIac); }), {kIac, kIac}},
        EncodeCase{"Negotiation",
                   Encoded([](Bytes& out) { AppendNegotiation(out, kWill, kOptionComPort); }),
                   {kIac, kWill, 44}},
        EncodeCase{"BaudRateWithIacInValue",
                   Encoded([](Bytes& out) {
                     // The value is 01 00 ff ff; each ff is doubled on the wire, which puts four
                     // IACs before the IAC SE that ends it.
                     AppendComPort(out, ComPortCommand::SetBaudRate, BaudRateValue(0x0100FFFF));
                   }),
                   {kIac, kSb, 44, 1, 0x01, 0x00, kIac, kIac, kIac, kIac, kIac, kSe}},
        EncodeCase{"EmptySignatureRequest",
                   Encoded([](Bytes& out) { AppendComPort(out, ComPortCommand::Signature, {}); }),
                   {kIac, kSb, 44, 0, kIac, kSe}},
        EncodeCase{"ServerAnswerCode",
                   Encoded([](Bytes& out) {
                     // A named array, because the value is passed as a span, which needs storage
                     // to point to. The server's answer code is the request's code plus 100, here
                     // 12 + 100 = 112.
                     const uint8_t both[] = {kPurgeBoth};
                     AppendComPort(out, ServerCode(ComPortCommand::PurgeData), both);
                   }),
                   {kIac, kSb, 44, 112, 3, kIac, kSe}}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(TelnetCodecTest, EveryByteValueSurvivesEncodingAndDecoding) {
  Bytes wire;
  Bytes value;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. The
  // value runs downwards from 255, so it starts with the byte that needs escaping.
  for (int byte = 0; byte < 256; ++byte) {
    AppendData(wire, static_cast<uint8_t>(byte));
    value.push_back(static_cast<uint8_t>(255 - byte));
  }
  // With the option and command bytes before it, this value brings the subnegotiation to exactly
  // kMaxSubnegotiation bytes, counted before escaping. The limit less two must not exceed the 256
  // bytes that value holds.
  AppendComPort(wire, ComPortCommand::Signature, std::span(value).first(kMaxSubnegotiation - 2));
  TelnetDecoder decoder;
  struct Collector final : TelnetDecoder::Handler {
    void OnData(uint8_t byte) override { data.push_back(byte); }
    void OnNegotiation(uint8_t, uint8_t) override { ++negotiations; }
    void OnComPort(uint8_t, std::span<const uint8_t> got) override {
      subnegotiation.assign(got.begin(), got.end());
    }
    Bytes data;
    Bytes subnegotiation;
    int negotiations = 0;
  } collector;
  decoder.Feed(wire, collector);
  // Stops the test here on a wrong count, since the next loop indexes all 256 elements.
  ASSERT_EQ(collector.data.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(collector.data[byte], byte);
  EXPECT_EQ(Hex(collector.subnegotiation), Hex(std::span(value).first(kMaxSubnegotiation - 2)));
  EXPECT_EQ(collector.negotiations, 0);
}

TEST(TelnetCodecTest, LineSettingCodes) {
  const struct {
    Parity parity;
    uint8_t code;
  } parities[] = {{Parity::None, kParityNone},
                  {Parity::Odd, kParityOdd},
                  {Parity::Even, kParityEven},
                  {Parity::Mark, kParityMark},
                  {Parity::Space, kParitySpace}};
  for (const auto& row : parities) {
    EXPECT_EQ(ParityCode(row.parity), row.code);
    Parity back = Parity::None;
    EXPECT_TRUE(ParityOfCode(row.code, back));
    EXPECT_EQ(back, row.parity);
  }
  const struct {
    StopBits stopBits;
    uint8_t code;
  } stops[] = {{StopBits::One, kStopOne},
               {StopBits::OneAndHalf, kStopOneAndHalf},
               {StopBits::Two, kStopTwo}};
  for (const auto& row : stops) {
    EXPECT_EQ(StopSizeCode(row.stopBits), row.code);
    StopBits back = StopBits::One;
    EXPECT_TRUE(StopBitsOfCode(row.code, back));
    EXPECT_EQ(back, row.stopBits);
  }
  Parity parity = Parity::Odd;
  StopBits stopBits = StopBits::Two;
  // Zero and 255 are codes of neither table. Six is the first number past the parity codes, and
  // the stop size check swaps it for 4, the first past the stop sizes.
  for (const uint8_t invalid : {uint8_t{0}, uint8_t{6}, uint8_t{255}}) {
    EXPECT_FALSE(ParityOfCode(invalid, parity));
    EXPECT_FALSE(StopBitsOfCode(invalid == 6 ? 4 : invalid, stopBits));
  }
  EXPECT_EQ(parity, Parity::Odd) << "a refused code leaves the value";
  EXPECT_EQ(stopBits, StopBits::Two);
}

TEST(TelnetCodecTest, BaudRateValueIsFourBytesBigEndian) {
  uint32_t baudRate = 0;
  // 0x0001C200 is 1 * 65536 + 194 * 256 = 115200.
  const Bytes value = {0x00, 0x01, 0xC2, 0x00};
  EXPECT_TRUE(ParseBaudRate(value, baudRate));
  EXPECT_EQ(baudRate, 115200u);
  EXPECT_EQ(Hex(BaudRateValue(115200)), Hex(value));
  // Too short, too long and empty values must all be refused. The 7 set before each try shows
  // whether a refused value still overwrote the result.
  for (const Bytes& wrong : {Bytes{}, Bytes{0, 0, 0x25}, Bytes{0, 0, 0x25, 0x80, 0}}) {
    baudRate = 7;
    EXPECT_FALSE(ParseBaudRate(wrong, baudRate));
    EXPECT_EQ(baudRate, 7u);
  }
}

TEST(TelnetCodecTest, ModemStateBits) {
  const struct {
    ModemLines lines;
    uint8_t state;
  } rows[] = {{{false, false, false}, 0x00},
              {{true, false, false}, kModemCts},
              {{false, true, false}, kModemDsr},
              {{false, false, true}, kModemDcd},
              {{true, true, true}, kModemCts | kModemDsr | kModemDcd}};
  for (const auto& row : rows) {
    EXPECT_EQ(ModemStateOf(row.lines), row.state);
    // Deltas and ring are not lines the port reports.
    const ModemLines back = ModemLinesOf(row.state | kModemRi | 0x0F);
    EXPECT_EQ(back.cts, row.lines.cts);
    EXPECT_EQ(back.dsr, row.lines.dsr);
    EXPECT_EQ(back.dcd, row.lines.dcd);
  }
}

// Negotiation: one side supports the Com Port option on its own side and BINARY on the other's.
struct NegotiationCase {
  const char* name;
  // The steps run in the order listed, and requests may stand between received verbs. Zero and 1
  // are free as markers because Telnet's verbs lie far above them.
  std::vector<std::pair<uint8_t, uint8_t>> requestsThenReceived;  // verb 0 = RequestLocal,
                                                                  // 1 = RequestRemote
  Bytes replies;
  TelnetNegotiator::OptionState local44;
  TelnetNegotiator::OptionState remoteBinary;
};
void PrintTo(const NegotiationCase& row, std::ostream* out) { *out << row.name; }

class TelnetNegotiationTest : public testing::TestWithParam<NegotiationCase> {};

TEST_P(TelnetNegotiationTest, RepliesOnlyWhenAStateChanges) {
  // The first list holds what this side may switch on itself, the second what it lets the other
  // side switch on. So DO 0 is refused with WONT 0, while WILL 0 is accepted with DO 0.
  TelnetNegotiator negotiator({kOptionComPort}, {kOptionBinary});
  Bytes out;
  for (const auto& [verb, option] : GetParam().requestsThenReceived) {
    if (verb == 0) {
      negotiator.RequestLocal(option, out);
    } else if (verb == 1) {
      negotiator.RequestRemote(option, out);
    } else {
      negotiator.Receive(verb, option, out);
    }
  }
  // The buffer is never emptied between steps, so it holds our requests as well as the replies,
  // and a superfluous answer at any step shows up.
  EXPECT_EQ(Hex(out), Hex(GetParam().replies));
  EXPECT_EQ(negotiator.Local(kOptionComPort), GetParam().local44);
  EXPECT_EQ(negotiator.Remote(kOptionBinary), GetParam().remoteBinary);
}

using State = TelnetNegotiator::OptionState;
// A request and its answer cross only once: RequestLocal(44) writes WILL 44, and the DO 44 that
// comes back switches the option on without a further reply. An unasked DO 44 is answered with
// WILL 44, a later DONT 44 with WONT 44, and a second DONT 44 with nothing, as the state is off by
// then.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetNegotiationTest,
    testing::Values(
        NegotiationCase{
            "DoSupportedIsAccepted", {{kDo, 44}}, {kIac, kWill, 44}, State::On, State::Off},
        NegotiationCase{"RepeatedDoIsNotAnsweredAgain",
                        {{kDo, 44}, {kDo, 44}},
                        {kIac, kWill, 44},
                        State::On,
                        State::Off},
        NegotiationCase{"DoUnsupportedIsRefused",
                        {{kDo, 1}, {kDo, kOptionBinary}},
                        {kIac, kWont, 1, kIac, kWont, 0},
                        State::Off,
                        State::Off},
        NegotiationCase{"WillUnsupportedIsRefused",
                        {{kWill, 44}, {kWill, 1}},
                        {kIac, kDont, 44, kIac, kDont, 1},
                        State::Off,
                        State::Off},
        NegotiationCase{"WillSupportedIsAccepted",
                        {{kWill, 0}, {kWill, 0}},
                        {kIac, kDo, 0},
                        State::Off,
                        State::On},
        NegotiationCase{"AnswerToOurRequestIsNotAnswered",
                        {{0, 44}, {kDo, 44}, {1, 0}, {kWill, 0}},
                        {kIac, kWill, 44, kIac, kDo, 0},
                        State::On,
                        State::On},
        NegotiationCase{"RefusalOfOurRequestIsNotAnswered",
                        {{0, 44}, {kDont, 44}, {1, 0}, {kWont, 0}},
                        {kIac, kWill, 44, kIac, kDo, 0},
                        State::Off,
                        State::Off},
        NegotiationCase{"RequestWhileOnSendsNothing",
                        {{kDo, 44}, {0, 44}, {0, 44}},
                        {kIac, kWill, 44},
                        State::On,
                        State::Off},
        NegotiationCase{"DisableWhileOnIsConfirmedOnce",
                        {{kDo, 44}, {kDont, 44}, {kDont, 44}, {kWill, 0}, {kWont, 0}, {kWont, 0}},
                        {kIac, kWill, 44, kIac, kWont, 44, kIac, kDo, 0, kIac, kDont, 0},
                        State::Off,
                        State::Off},
        NegotiationCase{"DisableWhileOffIsIgnored",
                        {{kDont, 44}, {kWont, 0}, {kWont, 9}},
                        {},
                        State::Off,
                        State::Off},
        NegotiationCase{
            "NonNegotiationVerbIgnored", {{kSb, 44}, {kSe, 0}}, {}, State::Off, State::Off}),
    [](const testing::TestParamInfo<NegotiationCase>& info) { return info.param.name; });

// Two negotiators wired back to back settle after a few exchanges, whatever each supports.
TEST(TelnetNegotiationTest, TwoEndsNeverLoop) {
  const std::initializer_list<uint8_t> all = {kOptionComPort, kOptionBinary, kOptionEcho};
  const std::initializer_list<uint8_t> none = {};
  for (const bool clientSupports : {true, false}) {
    for (const bool serverSupports : {true, false}) {
      TelnetNegotiator client(clientSupports ? all : none, clientSupports ? all : none);
      TelnetNegotiator server(serverSupports ? all : none, serverSupports ? all : none);
      Bytes toServer;
      Bytes toClient;
      // Each supporting end asks for all three options in both directions before it reads
      // anything, so when both do, their requests cross.
      for (const uint8_t option : all) {
        if (clientSupports) {
          client.RequestLocal(option, toServer);
          client.RequestRemote(option, toServer);
        }
        if (serverSupports) {
          server.RequestLocal(option, toClient);
          server.RequestRemote(option, toClient);
        }
      }
      int rounds = 0;
      // The limit turns an endless exchange into a failed expectation instead of a hanging test.
      // Two supporting ends need one round, as each request also answers the other's. If only one
      // end supports the options, the first round brings refusals and the second takes them in
      // silently. If neither does, no round runs.
      while ((!toServer.empty() || !toClient.empty()) && rounds < 10) {
        Bytes nextToServer;
        Bytes nextToClient;
        // Each message is exactly three bytes, IAC, verb and option, so the step is 3 and the IAC
        // at i is skipped.
        for (size_t i = 0; i + 3 <= toServer.size(); i += 3) {
          server.Receive(toServer[i + 1], toServer[i + 2], nextToClient);
        }
        for (size_t i = 0; i + 3 <= toClient.size(); i += 3) {
          client.Receive(toClient[i + 1], toClient[i + 2], nextToServer);
        }
        // Replies are swapped in only after both directions were read, so a round handles just
        // what was sent in the round before.
        toServer = nextToServer;
        toClient = nextToClient;
        ++rounds;
      }
      EXPECT_LT(rounds, 10) << clientSupports << serverSupports;
      // An option may be on only if both ends support it, and both must then agree on it in each
      // direction.
      const State expected = clientSupports && serverSupports ? State::On : State::Off;
      for (const uint8_t option : all) {
        EXPECT_EQ(client.Local(option), expected);
        EXPECT_EQ(client.Remote(option), expected);
        EXPECT_EQ(server.Local(option), expected);
        EXPECT_EQ(server.Remote(option), expected);
      }
    }
  }
}

}  // namespace
}  // namespace mirel::telnet
