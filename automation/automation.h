// Desktop automation for the command handlers; its system backends live in host/.
#pragma once

namespace automation {}  // namespace automation
