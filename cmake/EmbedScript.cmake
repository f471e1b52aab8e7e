# cmake -P script: writes OUTPUT, a C++ file holding the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from the player script; do not edit.\n"
"#include <cstddef>\n"
"namespace player {\n"
"extern const unsigned char kScriptBytes[];\n"
"extern const std::size_t kScriptSize;\n"
"const unsigned char kScriptBytes[] = {\n${bytes}0};\n"
"const std::size_t kScriptSize = ${size};\n"
"}  // namespace player\n")
