// The port-access library: a shared library loaded by name at run time that reads and
// writes bytes of the PC's I/O ports through its two functions, Inp32 and Out32.
//
// The project builds one such library, libinpout.so, over /dev/port; tests load a
// library that simulates the hardware instead. A library may also offer
// IsInpOutDriverOpen, which tells whether its port access could be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host::port {

class PortLibrary {
 public:
  ~PortLibrary();
  PortLibrary(const PortLibrary&) = delete;
  PortLibrary& operator=(const PortLibrary&) = delete;

  // Loads the library of that name (UTF-8). A name without a slash is looked for in the
  // installation's library folder beside the program first, then where the system looks
  // for shared libraries. Nullptr when it cannot be loaded, lacks either function, or
  // says that its port access could not be opened.
  static std::unique_ptr<PortLibrary> Load(const std::string& name);

  void Write(uint16_t port, uint8_t value);
  // Only the low byte of what the library reads is used.
  uint8_t Read(uint16_t port);

 private:
  using ReadFunction = int16_t (*)(int16_t);
  using WriteFunction = void (*)(int16_t, int16_t);
  PortLibrary(void* handle, ReadFunction read, WriteFunction write);

  void* handle_;
  ReadFunction read_;
  WriteFunction write_;
};

}  // namespace host::port
