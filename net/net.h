// Network facilities for the command handlers; their system backends live in host/.
#pragma once

namespace net {}  // namespace net
