// The speaking screen tools over speech and the console core: field editor, menus and
// screen review.  This header holds the module's reset; each tool has its own header.
#pragma once

namespace console {

// Puts the module back to its state at program start; for tests.
void ConsoleReset();

}  // namespace console
