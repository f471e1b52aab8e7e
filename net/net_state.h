// The network module's state, shared by its source files only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/tls/tls.h"

namespace net {

struct NetState {
  int32_t readableWait = 0;  // microseconds; set by every successful TcpConnect
  int startCount = 0;
  // The TLS layer.
  bool tlsInitialised = false;
  std::unique_ptr<host::tls::Context> context;
  std::unique_ptr<host::tls::Session> session;
  int32_t tlsSocket = -1;
  bool tlsActive = false;
};

NetState& State();

}  // namespace net
