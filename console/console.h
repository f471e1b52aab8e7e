// The speaking screen tools over speech and the console core: field editor, menus and
// screen review.
#pragma once

namespace console {}  // namespace console
