// One event as the routing table sees it: what kind, from which id, and what happened; or the
// row of the command table that a menu item or a key runs.
#pragma once

#include <functional>

namespace karvo {

struct Command;

enum class EventKind { None, CloseRequest, Command, Control, Timer };

enum class EventType {
    None,
    LeftPressed,
    RightPressed,
    MiddlePressed,
    PointerMoved,
    Released,  // a mouse button let go; the buttons still held come with it
    SelectionChanged,
    Click,
    RightClick,
    DoubleClick,
    TabChanged,
    Wheel,    // wheel notches, in the event's wheelSteps
    KeyHeld,  // a key held down (the space bar), and let go
    KeyLetGo,
};

struct Event {
    EventKind kind = EventKind::None;
    int source = -1;
    EventType type = EventType::None;
    // Canvas events: the pointer in Canvas pixels and the buttons held at that moment.
    int x = 0;
    int y = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    // Canvas events: the modifiers held (Shift draws a line or a radial gradient, Ctrl copies).
    bool shift = false;
    bool ctrl = false;
    // Wheel events: whole notches, positive away from the user.
    int wheelSteps = 0;
    // Command events: the row that runs; it lives as long as the window's table.
    const Command* command = nullptr;
};

using EventSink = std::function<void(const Event&)>;

}  // namespace karvo
