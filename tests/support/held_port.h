// A free TCP port of 127.0.0.1 that a listening socket holds while the object lives, so that a
// server asked to listen there finds it in use.
#pragma once

#include <cstdint>

namespace mirel::test {

class HeldPort {
 public:
  // Fails the test (and throws) when no port can be held.
  HeldPort();
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  uint16_t Port() const { return port_; }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
};

}  // namespace mirel::test
