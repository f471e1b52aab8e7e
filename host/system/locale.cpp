// The user's number conventions, read without changing the program's locale.
#include "host/system/locale.h"

#include <langinfo.h>
#include <locale.h>

namespace host::system {

char DecimalSeparator() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // A separator of more than one byte cannot be written in Windows-1252 text.
  char separator = radix != nullptr && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace host::system
