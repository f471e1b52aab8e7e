// The user's number conventions, from the locale the environment names.
#pragma once

namespace host::system {

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG); "." when the
// locale is not installed or not set. The program's own C locale is never changed.
char DecimalSeparator();

}  // namespace host::system
