// When the media devices want the event loop's dispatch.
#pragma once

namespace host::media {

// True while MciPump has something to do: a device is open or lowered media is to come
// back up.
bool MciPumpWanted();

}  // namespace host::media
