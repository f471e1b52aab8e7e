// The network module's state, shared by its source files only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "host/tls/tls.h"
#include "net/net.h"

namespace net {

struct NetState {
  NetHooks hooks;
  int32_t readableWait = 0;  // microseconds; set by every successful TcpConnect
  int startCount = 0;
  // The TLS layer.
  bool tlsInitialised = false;
  std::unique_ptr<host::tls::Context> context;
  // The sessions, by the socket each one is on.
  std::map<int32_t, std::unique_ptr<host::tls::Session>> sessions;
  bool operator==(const NetState&) const = default;
};

NetState& State();

// The waits' side of the program (NetHooks), or what stands in for a missing one.
void Pause(uint16_t milliseconds);
void Look();

}  // namespace net
