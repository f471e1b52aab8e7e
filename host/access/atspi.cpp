// The AT-SPI2 backend: events and objects of the desktop's accessibility bus (libatspi).
#include <atspi/atspi.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/access/access.h"
#include "host/access/access_state.h"

namespace host::access {
namespace {

// At most this many messages are dispatched by one pump, so that a flood of events
// cannot hold the program; the rest wait for the next pump.
constexpr int kMaxDispatchesPerPump = 2000;
// The hit test goes at most this deep below a window.
constexpr int kMaxDepth = 64;
// Longer texts of editable fields are cut here.
constexpr int kMaxValueCharacters = 32767;

// Releases the reference that a GObjectPtr owns when the pointer goes out of scope or is reset.
struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
// An owned reference to a GObject-based libatspi type, such as an accessible, a component or a
// state set, released by GObjectUnref.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Frees memory that the library hands over with g_free, such as strings and extents rectangles.
struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;
using GRect = std::unique_ptr<AtspiRect, GFree>;

// A GError to be passed to a call, freed with its owner.
class Error {
 public:
  Error() = default;
  ~Error() { Clear(); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  // Frees any error from an earlier call before giving out the slot, because GLib expects the
  // GError* to be null on entry; this lets one Error serve several calls in a row, as Read does
  // for the role and then the localized role name.
  GError** Out() {
    Clear();
    return &error_;
  }
  bool Failed() const { return error_ != nullptr; }

 private:
  void Clear() {
    if (error_ != nullptr) g_error_free(error_);
    error_ = nullptr;
  }
  // Null until a call reports a failure through Out().
  GError* error_ = nullptr;
};

// The roles of AT-SPI with the role numbers of Microsoft Active Accessibility that
// scripts know. Roles not listed have no number (0).
struct RoleNumber {
  AtspiRole role;
  int32_t number;
};
// Several AT-SPI roles share one number; for example, both frame and window give 9.
constexpr RoleNumber kRoleNumbers[] = {
    {ATSPI_ROLE_TITLE_BAR, 1},
    {ATSPI_ROLE_MENU_BAR, 2},
    {ATSPI_ROLE_SCROLL_BAR, 3},
    {ATSPI_ROLE_ALERT, 8},
    {ATSPI_ROLE_NOTIFICATION, 8},
    {ATSPI_ROLE_FRAME, 9},
    {ATSPI_ROLE_WINDOW, 9},
    {ATSPI_ROLE_MENU, 11},
    {ATSPI_ROLE_POPUP_MENU, 11},
    {ATSPI_ROLE_MENU_ITEM, 12},
    {ATSPI_ROLE_CHECK_MENU_ITEM, 12},
    {ATSPI_ROLE_RADIO_MENU_ITEM, 12},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, 12},
    {ATSPI_ROLE_TOOL_TIP, 13},
    {ATSPI_ROLE_APPLICATION, 14},
    {ATSPI_ROLE_DOCUMENT_FRAME, 15},
    {ATSPI_ROLE_DOCUMENT_WEB, 15},
    {ATSPI_ROLE_DOCUMENT_TEXT, 15},
    {ATSPI_ROLE_DOCUMENT_EMAIL, 15},
    {ATSPI_ROLE_DOCUMENT_SPREADSHEET, 15},
    {ATSPI_ROLE_DOCUMENT_PRESENTATION, 15},
    {ATSPI_ROLE_SCROLL_PANE, 16},
    {ATSPI_ROLE_SPLIT_PANE, 16},
    {ATSPI_ROLE_VIEWPORT, 16},
    {ATSPI_ROLE_ROOT_PANE, 16},
    {ATSPI_ROLE_LAYERED_PANE, 16},
    {ATSPI_ROLE_GLASS_PANE, 16},
    {ATSPI_ROLE_OPTION_PANE, 16},
    {ATSPI_ROLE_DIRECTORY_PANE, 16},
    {ATSPI_ROLE_INTERNAL_FRAME, 16},
    {ATSPI_ROLE_DESKTOP_FRAME, 16},
    {ATSPI_ROLE_FILLER, 16},
    {ATSPI_ROLE_CHART, 17},
    {ATSPI_ROLE_DIALOG, 18},
    {ATSPI_ROLE_FILE_CHOOSER, 18},
    {ATSPI_ROLE_COLOR_CHOOSER, 18},
    {ATSPI_ROLE_FONT_CHOOSER, 18},
    {ATSPI_ROLE_GROUPING, 20},
    {ATSPI_ROLE_PANEL, 20},
    {ATSPI_ROLE_SECTION, 20},
    {ATSPI_ROLE_FORM, 20},
    {ATSPI_ROLE_SEPARATOR, 21},
    {ATSPI_ROLE_TOOL_BAR, 22},
    {ATSPI_ROLE_STATUS_BAR, 23},
    {ATSPI_ROLE_INFO_BAR, 23},
    {ATSPI_ROLE_TABLE, 24},
    {ATSPI_ROLE_TREE_TABLE, 24},
    {ATSPI_ROLE_COLUMN_HEADER, 25},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, 25},
    {ATSPI_ROLE_ROW_HEADER, 26},
    {ATSPI_ROLE_TABLE_ROW_HEADER, 26},
    {ATSPI_ROLE_TABLE_ROW, 28},
    {ATSPI_ROLE_TABLE_CELL, 29},
    {ATSPI_ROLE_LINK, 30},
    {ATSPI_ROLE_LIST, 33},
    {ATSPI_ROLE_LIST_BOX, 33},
    {ATSPI_ROLE_LIST_ITEM, 34},
    {ATSPI_ROLE_TREE, 35},
    {ATSPI_ROLE_TREE_ITEM, 36},
    {ATSPI_ROLE_PAGE_TAB, 37},
    {ATSPI_ROLE_ICON, 40},
    {ATSPI_ROLE_IMAGE, 40},
    {ATSPI_ROLE_DESKTOP_ICON, 40},
    {ATSPI_ROLE_CANVAS, 40},
    {ATSPI_ROLE_DRAWING_AREA, 40},
    {ATSPI_ROLE_LABEL, 41},
    {ATSPI_ROLE_STATIC, 41},
    {ATSPI_ROLE_ACCELERATOR_LABEL, 41},
    {ATSPI_ROLE_CAPTION, 41},
    {ATSPI_ROLE_HEADING, 41},
    {ATSPI_ROLE_PARAGRAPH, 41},
    {ATSPI_ROLE_TEXT, 42},
    {ATSPI_ROLE_ENTRY, 42},
    {ATSPI_ROLE_PASSWORD_TEXT, 42},
    {ATSPI_ROLE_EDITBAR, 42},
    {ATSPI_ROLE_TERMINAL, 42},
    {ATSPI_ROLE_PUSH_BUTTON, 43},
    {ATSPI_ROLE_TOGGLE_BUTTON, 43},
    {ATSPI_ROLE_CHECK_BOX, 44},
    {ATSPI_ROLE_RADIO_BUTTON, 45},
    {ATSPI_ROLE_COMBO_BOX, 46},
    {ATSPI_ROLE_PROGRESS_BAR, 48},
    {ATSPI_ROLE_LEVEL_BAR, 48},
    {ATSPI_ROLE_DIAL, 49},
    {ATSPI_ROLE_SLIDER, 51},
    {ATSPI_ROLE_SPIN_BUTTON, 52},
    {ATSPI_ROLE_ANIMATION, 54},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, 57},
    {ATSPI_ROLE_PAGE_TAB_LIST, 60},
    {ATSPI_ROLE_TIMER, 61},
};

// Linear scan where the first match wins; ATSPI_ROLE_CHECK_BOX gives 44, and any role not in the
// table gives 0, which makes Read stop early.
int32_t RoleNumberOf(AtspiRole role) {
  for (const RoleNumber& entry : kRoleNumbers)
    if (entry.role == role) return entry.number;
  return 0;
}

// Owns exactly one reference to an accessible. Copying is deleted because two copies would drop
// that reference twice.
class AtspiObject : public Object {
 public:
  // Takes over one reference.
  explicit AtspiObject(AtspiAccessible* accessible) : accessible_(accessible) {}
  // Unrefs without a null check, so the constructor must be given a non-null accessible.
  ~AtspiObject() override { g_object_unref(accessible_); }
  AtspiObject(const AtspiObject&) = delete;
  AtspiObject& operator=(const AtspiObject&) = delete;
  AtspiAccessible* Get() const { return accessible_; }

 private:
  AtspiAccessible* accessible_;
};

// The rectangle is half-open: with x 10 and width 5, columns 10 to 14 are inside and 15 is not.
bool Contains(const Rect& rect, int x, int y) {
  return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

// Leaves `rect` untouched when the object has no component interface or the extents query fails.
bool ScreenExtents(AtspiAccessible* accessible, Rect& rect) {
  GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
  if (!component) return false;
  Error error;
  GRect extents(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.Out()));
  if (error.Failed() || !extents) return false;
  rect = {extents->x, extents->y, extents->width, extents->height};
  return true;
}

// `answered` is false when the call failed or returned null. An empty name from a successful call
// counts as answered.
std::string NameOf(AtspiAccessible* accessible, bool& answered) {
  Error error;
  GText name(atspi_accessible_get_name(accessible, error.Out()));
  answered = !error.Failed() && name;
  return answered ? std::string(name.get()) : std::string();
}

// Gives false when the state set cannot be had, so Alive treats an unreadable object as living.
bool HasState(AtspiAccessible* accessible, AtspiStateType type) {
  GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), type);
}

// A number as a script would write it: without a fraction when it has none.
std::string NumberText(double value) {
  // NaN and infinities give empty text.
  if (!std::isfinite(value)) return {};
  char buffer[64];
  // Without a format, to_chars writes the shortest text that reads back the same value, so 3.0
  // becomes "3" and 0.5 becomes "0.5".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Tries in order the value interface's text when it is non-empty, then its current number, then
// the text of an editable field. An object with a value interface whose number fails is not tried
// as text. `answered` stays false on every failure path.
std::string ValueOf(AtspiAccessible* accessible, bool& answered) {
  answered = false;
  if (GObjectPtr<AtspiValue> value{atspi_accessible_get_value_iface(accessible)}) {
    Error error;
    GText text(atspi_value_get_text(value.get(), error.Out()));
    if (!error.Failed() && text && *text.get() != '\0') {
      answered = true;
      return text.get();
    }
    // Out() clears any error left by the text call first.
    double current = atspi_value_get_current_value(value.get(), error.Out());
    if (error.Failed()) return {};
    answered = true;
    return NumberText(current);
  }
  // The value of an editable field is its text.
  GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible));
  if (!editable) return {};
  GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
  if (!text) return {};
  Error error;
  int count = atspi_text_get_character_count(text.get(), error.Out());
  if (error.Failed()) return {};
  // The end offset is capped, so a field of 40000 characters yields its first 32767.
  GText content(
      atspi_text_get_text(text.get(), 0, std::min(count, kMaxValueCharacters), error.Out()));
  if (error.Failed() || !content) return {};
  answered = true;
  return content.get();
}

class Atspi : public Accessibility {
 public:
  // Deregisters first, so the library cannot call OnEvent with a destroyed `this`.
  ~Atspi() override { StopEvents(); }

  const char* Name() const override { return "at-spi"; }

  // The sink is replaced even when already listening; a second call then returns true without
  // registering again.
  bool StartEvents(EventSink sink) override {
    sink_ = sink;
    if (listener_) return true;
    listener_.reset(atspi_event_listener_new(&Atspi::OnEvent, this, nullptr));
    if (!listener_) return false;
    bool registered = true;
    for (const char* type : kEventTypes) {
      Error error;
      // A failure is taken from either the return value or the error.
      if (!atspi_event_listener_register(listener_.get(), type, error.Out()) || error.Failed())
        registered = false;
    }
    // Any failed registration undoes all of them and drops the listener, so events are either
    // fully on or off.
    if (!registered) StopEvents();
    return registered;
  }

  // Deregistration errors are ignored. With listener_ empty afterwards, OnEvent drops whatever
  // still arrives (see the check in OnEvent).
  void StopEvents() override {
    if (!listener_) return;
    for (const char* type : kEventTypes) {
      Error error;
      atspi_event_listener_deregister(listener_.get(), type, error.Out());
    }
    listener_.reset();
  }

  void Pump() override {
    // Dispatches on the default main context without blocking. The loop ends when nothing is
    // pending or after 2000 dispatches.
    for (int i = 0; i < kMaxDispatchesPerPump && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  bool Alive(const Object& object) override {
    // The static_cast assumes the object was made by this backend.
    return !HasState(static_cast<const AtspiObject&>(object).Get(), ATSPI_STATE_DEFUNCT);
  }

  std::unique_ptr<Object> ObjectAtPoint(int x, int y,
                                        const std::vector<WindowHint>& topFirst) override {
    GObjectPtr<AtspiAccessible> window(TopWindowAt(x, y, topFirst));
    if (!window) return nullptr;
    // Each answer is one level deeper; toolkits do not answer for their grandchildren.
    GObjectPtr<AtspiAccessible> current = std::move(window);
    // Asks each found object for its child at the point until there is none, an error, or the
    // depth limit is reached.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(current.get()));
      if (!component) break;
      Error error;
      GObjectPtr<AtspiAccessible> child(atspi_component_get_accessible_at_point(
          component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, error.Out()));
      // An object that answers with itself would loop forever, so that ends the descent too.
      if (error.Failed() || !child || child.get() == current.get()) break;
      current = std::move(child);
    }
    // The deepest object reached, which is the window itself when it has no component or no child
    // there; release hands its reference to AtspiObject.
    return std::make_unique<AtspiObject>(current.release());
  }

  // Rect and name are always attempted. A failed role query returns only those two, and a role
  // with no number also skips roleText, states and value.
  Properties Read(const Object& object) override {
    AtspiAccessible* accessible = static_cast<const AtspiObject&>(object).Get();
    Properties properties;
    properties.hasRect = ScreenExtents(accessible, properties.rect);
    properties.name = NameOf(accessible, properties.hasName);
    Error error;
    AtspiRole role = atspi_accessible_get_role(accessible, error.Out());
    if (error.Failed()) return properties;
    properties.role = RoleNumberOf(role);
    if (properties.role == 0) return properties;
    GText roleText(atspi_accessible_get_localized_role_name(accessible, error.Out()));
    if (!error.Failed() && roleText) {
      properties.roleText = roleText.get();
    } else {
      // Falls back to the role's unlocalized name.
      GText plain(atspi_role_get_name(role));
      if (plain) properties.roleText = plain.get();
    }
    GObjectPtr<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    // For a defunct object hasStates stays false, and checked and unavailable keep their defaults.
    if (states && !atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)) {
      properties.hasStates = true;
      properties.checked = atspi_state_set_contains(states.get(), ATSPI_STATE_CHECKED);
      // Unavailable means the SENSITIVE state is absent.
      properties.unavailable = !atspi_state_set_contains(states.get(), ATSPI_STATE_SENSITIVE);
    }
    properties.value = ValueOf(accessible, properties.hasValue);
    return properties;
  }

 private:
  // The same list is registered and deregistered, so the two always match.
  static constexpr const char* kEventTypes[] = {"window:activate", "object:state-changed:focused"};

  // `data` is the `this` passed when the listener was made. Event types are matched by prefix, and
  // focus counts only when detail1 is non-zero, that is, when focus is gained.
  static void OnEvent(AtspiEvent* event, void* data) {
    auto* self = static_cast<Atspi*>(data);
    std::string_view type = event->type != nullptr ? event->type : "";
    Event taken;
    bool wanted = false;
    if (type.starts_with("window:activate")) {
      taken.kind = EventKind::WindowActivated;
      wanted = true;
    } else if (type.starts_with("object:state-changed:focused") && event->detail1 != 0) {
      taken.kind = EventKind::FocusGained;
      wanted = true;
    }
    if (wanted && event->source != nullptr && self->sink_ != nullptr && self->listener_) {
      // Takes a new reference for AtspiObject, so the source outlives the event freed below.
      taken.source =
          std::make_unique<AtspiObject>(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
      self->sink_(std::move(taken));
    }
    // The event is freed on every path, whether or not it was delivered.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  // The accessible window under the point: in the topmost desktop window that holds it,
  // matched by process and title, or by extents; without desktop windows, the first
  // shown accessible window that holds the point.
  AtspiAccessible* TopWindowAt(int x, int y, const std::vector<WindowHint>& topFirst) {
    // Returns a reference that the caller owns (ObjectAtPoint wraps it), or null.
    const WindowHint* top = nullptr;
    for (const WindowHint& hint : topFirst) {
      if (Contains(hint.frame, x, y)) {
        top = &hint;
        break;
      }
    }
    // When hints are given but none holds the point, no accessible search is made.
    if (!topFirst.empty() && top == nullptr) return nullptr;
    GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    AtspiAccessible* byExtents = nullptr;
    Error error;
    int applications = atspi_accessible_get_child_count(desktop.get(), error.Out());
    for (int a = 0; !error.Failed() && a < applications; ++a) {
      Error appError;
      GObjectPtr<AtspiAccessible> application(
          atspi_accessible_get_child_at_index(desktop.get(), a, appError.Out()));
      if (appError.Failed() || !application) continue;
      // Applications are filtered by process only when the top hint knows its process id.
      if (top != nullptr && top->processId != 0) {
        guint pid = atspi_accessible_get_process_id(application.get(), appError.Out());
        if (appError.Failed() || static_cast<int>(pid) != top->processId) continue;
      }
      int windows = atspi_accessible_get_child_count(application.get(), appError.Out());
      for (int w = 0; !appError.Failed() && w < windows; ++w) {
        Error windowError;
        GObjectPtr<AtspiAccessible> window(
            atspi_accessible_get_child_at_index(application.get(), w, windowError.Out()));
        if (windowError.Failed() || !window) continue;
        if (!HasState(window.get(), ATSPI_STATE_SHOWING)) continue;
        if (top != nullptr) {
          bool named = false;
          // A title match returns at once and drops any window kept by extents. The name must have
          // answered, so a failed query never matches a title.
          if (NameOf(window.get(), named) == top->title && named) {
            if (byExtents != nullptr) g_object_unref(byExtents);
            return window.release();
          }
        }
        Rect extents;
        // Only the first showing window whose extents hold the point is kept. Without hints it is
        // returned at once; with hints the search goes on for a title match.
        if (byExtents == nullptr && ScreenExtents(window.get(), extents) &&
            Contains(extents, x, y)) {
          byExtents = window.release();
          if (top == nullptr) return byExtents;
        }
      }
    }
    // The window kept by extents, or null when none held the point.
    return byExtents;
  }

  // Non-null only while the event types are registered.
  GObjectPtr<AtspiEventListener> listener_;
  EventSink sink_ = nullptr;
};

}  // namespace

// atspi_init runs at most once per process, and its result is kept in the shared state, so
// AccessReset and later calls never set the library up again.
std::unique_ptr<Accessibility> CreateAtspi() {
  AccessState& state = State();
  if (state.atspiBus == BusState::Untried) {
    // Without a bus the library would end the process at its first call; it is asked
    // nothing more then.
    state.atspiBus = atspi_init() == 0 ? BusState::Ready : BusState::Missing;
  }
  // Once the bus is missing, every later call gives nullptr without touching the library.
  if (state.atspiBus != BusState::Ready) return nullptr;
  return std::make_unique<Atspi>();
}

}  // namespace host::access
