/* A port-access library for the tests: the 32-switch matrix wired to the first parallel
 * port, simulated.  Data lines D7 ... D0 drive the eight rows; status bits 7, 6, 5 and 4
 * sense the four columns.  A closed switch joins its row to its column, so a row driven
 * low pulls the column low.  Status bit 7 is inverted by the port (it reads 1 for a low
 * line); bits 6 ... 3 read the line as it is, pulled up to 1; bits 2 ... 0 read 0.
 *
 * Switch n (1 ... 32) sits on row (n - 1) / 4, driven by data bit 7 - row, and column
 * (n - 1) % 4, read at status bit 7 - column.  The closed switches are the numbers
 * listed, separated by commas, blanks or line ends, in the file that SENSOR_MATRIX names;
 * it is read at every status read, so a test can close switches while a program runs.
 * No file, no closed switch. */
#include <stdio.h>
#include <stdlib.h>

static unsigned char dataLatch = 0xFF;

static unsigned ClosedSwitches(void) {
  unsigned closed = 0;
  const char* path = getenv("SENSOR_MATRIX");
  if (path == NULL) return 0;
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  int c, number = 0, inNumber = 0;
  while ((c = fgetc(file)) != EOF) {
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      inNumber = 1;
      if (number > 1000) number = 1000;
      continue;
    }
    if (inNumber && number >= 1 && number <= 32) closed |= 1u << (number - 1);
    number = 0;
    inNumber = 0;
  }
  if (inNumber && number >= 1 && number <= 32) closed |= 1u << (number - 1);
  fclose(file);
  return closed;
}

static unsigned char Status(void) {
  unsigned closed = ClosedSwitches();
  unsigned char columnsLow = 0; /* bit k: column k pulled low */
  for (int n = 0; n < 32; ++n) {
    int row = n / 4, column = n % 4;
    int rowLow = (dataLatch & (0x80 >> row)) == 0;
    if ((closed & (1u << n)) && rowLow) columnsLow |= (unsigned char)(1 << column);
  }
  unsigned char status = 0;
  if (columnsLow & 1) status |= 0x80; /* inverted: low reads 1 */
  for (int column = 1; column < 4; ++column)
    if (!(columnsLow & (1 << column))) status |= (unsigned char)(0x80 >> column);
  status |= 0x08;
  return status;
}

short Inp32(short port) {
  switch ((unsigned short)port) {
    case 888: return dataLatch;
    case 889: return Status();
    default: return 0xFF;
  }
}

void Out32(short port, short data) {
  if ((unsigned short)port == 888) dataLatch = (unsigned char)data;
}
