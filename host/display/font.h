// Finding a font file by face name and weight through fontconfig.
#pragma once

#include <string>
#include <string_view>

namespace host::display {

// The file of the installed font whose family is face (UTF-8, compared without regard to
// letter case) at the nearest weight (100..900, 700 bold); empty when no such family is
// installed.
std::string FindFontFile(std::string_view face, int weight);

}  // namespace host::display
