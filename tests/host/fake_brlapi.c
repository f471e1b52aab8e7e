/* A stand-in for brltty's client library, loaded in its place (same file name) by the
 * Braille display test: a display of BRAILLE_TEST_CELLS cells (default 40) that appends
 * each write to the file BRAILLE_TEST_OUT as "CURSOR|TEXT" (CURSOR from 1, 0 for none)
 * and takes its keys from lines of the file BRAILLE_TEST_KEYS ("left", "right",
 * "route N").  Without BRAILLE_TEST_OUT no brltty answers. */
#include <brlapi.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int keysFile = -1;
static char pending[256];
static size_t pendingLength = 0;

static int Cells(void) {
  const char* cells = getenv("BRAILLE_TEST_CELLS");
  return cells != NULL ? atoi(cells) : 40;
}

brlapi_exceptionHandler_t BRLAPI_STDCALL
brlapi_setExceptionHandler(brlapi_exceptionHandler_t handler) {
  (void)handler;
  return NULL;
}

brlapi_fileDescriptor BRLAPI_STDCALL brlapi_openConnection(
    const brlapi_connectionSettings_t* desired, brlapi_connectionSettings_t* actual) {
  (void)desired;
  (void)actual;
  if (getenv("BRAILLE_TEST_OUT") == NULL) return -1;
  const char* keys = getenv("BRAILLE_TEST_KEYS");
  if (keys != NULL) keysFile = open(keys, O_RDONLY | O_NONBLOCK);
  return 3;
}

void BRLAPI_STDCALL brlapi_closeConnection(void) {
  if (keysFile >= 0) close(keysFile);
  keysFile = -1;
}

int BRLAPI_STDCALL brlapi_getDisplaySize(unsigned int* x, unsigned int* y) {
  *x = (unsigned int)Cells();
  *y = 1;
  return 0;
}

int BRLAPI_STDCALL brlapi_enterTtyModeWithPath(const int* ttys, int count, const char* driver) {
  (void)ttys;
  (void)count;
  (void)driver;
  return 0;
}

int BRLAPI_STDCALL brlapi_leaveTtyMode(void) {
  return 0;
}

int BRLAPI_STDCALL brlapi_write(const brlapi_writeArguments_t* arguments) {
  FILE* out = fopen(getenv("BRAILLE_TEST_OUT"), "a");
  if (out == NULL) return -1;
  int size = arguments->textSize >= 0 ? arguments->textSize : (int)strlen(arguments->text);
  fprintf(out, "%d|%.*s\n", arguments->cursor, size, arguments->text);
  fclose(out);
  return 0;
}

int BRLAPI_STDCALL brlapi_readKey(int wait, brlapi_keyCode_t* code) {
  (void)wait;
  if (keysFile < 0) return 0;
  ssize_t got = read(keysFile, pending + pendingLength, sizeof pending - pendingLength - 1);
  if (got > 0) pendingLength += (size_t)got;
  char* end = memchr(pending, '\n', pendingLength);
  if (end == NULL) return 0;
  *end = '\0';
  int cell = 0;
  if (strcmp(pending, "left") == 0)
    *code = BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT;
  else if (strcmp(pending, "right") == 0)
    *code = BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT;
  else if (sscanf(pending, "route %d", &cell) == 1)
    *code = BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_ROUTE | (brlapi_keyCode_t)cell;
  else
    *code = BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNUP;
  size_t used = (size_t)(end - pending) + 1;
  memmove(pending, pending + used, pendingLength - used);
  pendingLength -= used;
  return 1;
}
