// The software channel in real time: each subscriber's side as a local stream socket that carries
// raw PCM both ways, so that a soft modem, fax or codec can sit on each side while Mirel drives
// the modules.
//
// Format: signed 16-bit little-endian mono samples at the configured rate: 10000 Hz, the
// channel's own, unless told otherwise; another rate is converted (rate_converter.h: at 8000 Hz
// flat to 3400 Hz, 1.8 ms each way). What a client writes is what
// its subscriber sends; what it reads is what its subscriber hears, written in real time whether
// the client reads or not (up to one second is kept for a slow reader, older samples are dropped).
// A side without a client, or a client that sends too little, sends silence. Full scale is
// +3.14 dBm0 (level_reference.h). One client per side at a time; a second one is refused.
//
// Timing: the channel runs in blocks of 6.4 ms on the monotonic clock while a client is
// connected, and sleeps otherwise. Beyond the delay of the path the stream adds at most one block
// of waiting for the next block, the samples waiting in the input buffer, and the rate
// converters' delay. The first block runs one block after the first client of an idle stream
// connected: clients that connect to both sides by then, the sending one with its first samples
// already sent, find the two streams aligned sample for sample, the path's delay (and the
// converters') exactly between what one side sent and what the other heard.
//
// Threads: Start makes one thread that owns the connection and the sockets; `states` is called on
// it, between blocks, and must be thread-safe. Stop (or the destructor) ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "module_state.h"

namespace mirel::channel {

struct LiveOptions {
  std::string socketA, socketB;  // paths of the two sides' sockets
  int rate_Hz = 10000;
  uint64_t seed = 1;
};

class LiveStream {
 public:
  using States = std::function<std::pair<emu::ModuleState, emu::ModuleState>()>;

  LiveStream(LiveOptions options, States states);
  ~LiveStream();
  LiveStream(const LiveStream&) = delete;
  LiveStream& operator=(const LiveStream&) = delete;

  // Creates both sockets (replacing a stale socket file at the path, never another file) and
  // starts the thread; false with the reason in error.
  bool Start(std::string& error);
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether two states hold the same commands (words and loaded taps): the channel then need not be
// configured again.
bool SameCommands(const emu::ModuleState& a, const emu::ModuleState& b);

}  // namespace mirel::channel
