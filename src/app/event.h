// One event as the routing table sees it: what kind, from which id, and what happened.
#pragma once

namespace karvo {

enum class EventKind { None, CloseRequest, Menu, Control, Timer };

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
};

}  // namespace karvo
