// Accessibility events and objects: the event queue, the current object and its
// properties as scripts read them.
#include "automation/automation.h"
#include "automation/automation_state.h"
#include "base/cp1252.h"
#include "screen/screen.h"

namespace automation {
namespace {

// The role's name is cut here, as the system's role texts were.
constexpr size_t kMaxRoleTextChars = 200;

// Runs while the program pumps messages: the event goes in at the write index, over
// whatever was there.
void OnAccEvent(host::access::Event&& event) {
  AutomationState& state = State();
  AutomationState::AccEventEntry& entry = state.accEventQueue[state.accWriteIndex];
  entry.eventCode =
      event.kind == host::access::EventKind::WindowActivated ? kEventForeground : kEventFocus;
  entry.object = std::move(event.source);
  state.accWriteIndex = (state.accWriteIndex + 1) % kAccEventQueueSize;
}

// The desktop's shown top-level windows, top first, as the hit test needs them.
std::vector<host::access::WindowHint> WindowHints() {
  std::vector<host::access::WindowHint> hints;
  host::desktop::Desktop& desktop = Desktop();
  for (const host::desktop::WindowInfo& window : desktop.Windows()) {
    if (!window.visible) continue;
    host::desktop::Rect frame;
    int frameWidth = 0;
    if (!desktop.Frame(window.id, frame, frameWidth)) continue;
    host::access::WindowHint hint;
    hint.title = window.title;
    hint.frame = {frame.x, frame.y, frame.width, frame.height};
    hint.processId = desktop.ProcessId(window.id);
    hints.push_back(std::move(hint));
  }
  return hints;
}

}  // namespace

bool AccMonitorStart() {
  AutomationState& state = State();
  // A second start keeps the one collection: each event is queued once.
  state.accMonitoring = host::access::Instance().StartEvents(&OnAccEvent);
  return state.accMonitoring;
}

void AccMonitorStop() {
  AutomationState& state = State();
  state.accObject.reset();
  if (state.accMonitoring) host::access::Instance().StopEvents();
  state.accMonitoring = false;
}

bool AccTakeEvent() {
  AutomationState& state = State();
  if (state.accReadIndex == state.accWriteIndex) return false;
  std::unique_ptr<host::access::Object> object =
      std::move(state.accEventQueue[state.accReadIndex].object);
  state.accReadIndex = (state.accReadIndex + 1) % kAccEventQueueSize;
  screen::PumpAllMessages();
  // An object that has gone since its event cannot be had.
  if (!object || !host::access::Instance().Alive(*object)) {
    state.accObject.reset();
    return false;
  }
  state.accObject = std::move(object);
  AccReadProperties();
  screen::PumpAllMessages();
  return true;
}

bool AccObjectAtPoint(int x, int y) {
  AutomationState& state = State();
  state.accObject.reset();
  state.accObject = host::access::Instance().ObjectAtPoint(x, y, WindowHints());
  AccReadProperties();
  return state.accObject != nullptr;
}

void AccReadProperties() {
  AutomationState& state = State();
  AccProperties& properties = state.accProperties;
  properties.name.clear();
  properties.roleText.clear();
  properties.state.clear();
  properties.value.clear();
  properties.role = 0;
  if (!state.accObject) return;
  host::access::Properties read = host::access::Instance().Read(*state.accObject);
  if (read.hasRect) {
    properties.left = read.rect.x;
    properties.top = read.rect.y;
    properties.width = read.rect.width;
    properties.height = read.rect.height;
  }
  if (read.hasName) properties.name = base::Utf8ToCp1252(read.name);
  if (read.role == 0) return;
  properties.role = read.role;
  properties.roleText = base::Utf8ToCp1252(read.roleText).substr(0, kMaxRoleTextChars);
  if (read.hasStates) {
    if (read.checked) properties.state = "marcado";
    // Unavailable wins over checked.
    if (read.unavailable) properties.state = "indispon\xEDvel";
  }
  if (read.hasValue) properties.value = base::Utf8ToCp1252(read.value);
}

const AccProperties& AccCurrentProperties() {
  return State().accProperties;
}

}  // namespace automation
