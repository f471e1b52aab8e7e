/* libinpout.so: byte access to the PC's I/O ports through /dev/port, with the functions
 * of the port-access libraries that programs load by name.  Opening /dev/port needs the
 * right to reach raw ports (root, or CAP_SYS_RAWIO); without it IsInpOutDriverOpen says
 * 0, reads give 0xFF and writes do nothing. */
#include <fcntl.h>
#include <unistd.h>

/* The descriptor, opened on first use; -2 until then, -1 when it could not be opened.
 * A small library of its own, loaded once per process. */
static int portDescriptor = -2;

static int PortDescriptor(void) {
  if (portDescriptor == -2) portDescriptor = open("/dev/port", O_RDWR | O_CLOEXEC);
  return portDescriptor;
}

int IsInpOutDriverOpen(void) {
  return PortDescriptor() >= 0;
}

short Inp32(short port) {
  unsigned char value = 0xFF;
  int fd = PortDescriptor();
  if (fd >= 0 && pread(fd, &value, 1, (unsigned short)port) != 1) value = 0xFF;
  return value;
}

void Out32(short port, short data) {
  unsigned char value = (unsigned char)data;
  int fd = PortDescriptor();
  if (fd >= 0 && pwrite(fd, &value, 1, (unsigned short)port) != 1) {
    /* A port that cannot be written is left as it is, as the hardware would. */
  }
}
