// The desktop's accessibility interface: events that other programs raise about their
// windows and widgets, and the properties of their accessible objects.
//
// The AT-SPI2 backend is chosen when an accessibility bus answers; otherwise the empty
// backend starts nothing and finds nothing. Texts at this border are UTF-8. Events are
// dispatched only by AccessPump, which the program's message pump runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::access {

// An accessible object of another program, held until destroyed.
class Object {
 public:
  virtual ~Object() = default;
};

enum class EventKind : uint8_t { WindowActivated, FocusGained };

struct Event {
  EventKind kind = EventKind::FocusGained;
  std::unique_ptr<Object> source;
};
// Receives each event as the pump dispatches it.
using EventSink = void (*)(Event&& event);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What one reading of an object gave; each field says whether its query answered.
struct Properties {
  bool hasRect = false;
  Rect rect;  // on the screen
  bool hasName = false;
  std::string name;
  // The role as the numbers of Microsoft Active Accessibility (9 a window, 43 a push
  // button, 44 a check box, ...); 0 when the query failed or the role has no number.
  int32_t role = 0;
  std::string roleText;  // the role's name in the program's language
  bool hasStates = false;
  bool checked = false;
  bool unavailable = false;  // not sensitive to input
  bool hasValue = false;
  std::string value;  // a number for ranges, the text of editable fields
};

// A top-level window of the desktop, for the object at a point.
struct WindowHint {
  std::string title;
  Rect frame;         // the outer rectangle, with the window manager's frame
  int processId = 0;  // 0 when unknown
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  virtual const char* Name() const = 0;

  // Starts delivering the two events to the sink; false when they cannot be had.
  virtual bool StartEvents(EventSink sink) = 0;
  virtual void StopEvents() = 0;
  // Dispatches what has arrived, a bounded amount at a time.
  virtual void Pump() = 0;
  // False when the object has gone (its program ended or it was destroyed).
  virtual bool Alive(const Object& object) = 0;
  // The deepest object at a screen point, searched in the topmost window there: the
  // first of `topFirst` whose frame holds the point, or, without windows, the first
  // accessible window that holds it. Nullptr when none.
  virtual std::unique_ptr<Object> ObjectAtPoint(int x, int y,
                                                const std::vector<WindowHint>& topFirst) = 0;
  virtual Properties Read(const Object& object) = 0;
};

// The connection, made on first use: AT-SPI2 when its bus answers, else the empty one.
Accessibility& Instance();
// Dispatches pending events; does nothing until Instance was first called.
void AccessPump();
// Drops the connection; for tests.
void AccessReset();

std::unique_ptr<Accessibility> CreateAtspi();  // nullptr without an accessibility bus
std::unique_ptr<Accessibility> CreateEmpty();

}  // namespace host::access
