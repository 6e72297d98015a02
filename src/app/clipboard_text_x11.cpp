// X11: the clipboard's text asked of its owner over a connection of our own, as the bytes
// it offers. Qt's own answer goes through a QString, in which bytes that are not UTF-8 are
// lost, and Qt reads the events of its connection itself, so the wait for the answer here
// has a connection and a window of its own.
#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "app/clipboard_text.h"

namespace karvo {
namespace {

using Clock = std::chrono::steady_clock;
// As long as Qt itself waits for another program's clipboard.
constexpr std::chrono::milliseconds kLongestWait{5000};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// The next event that wanted accepts, or null when none came before the deadline or the
// connection broke.
Reply<xcb_generic_event_t> WaitFor(xcb_connection_t* c, Clock::time_point deadline,
                                   const std::function<bool(xcb_generic_event_t*)>& wanted) {
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            Reply<xcb_generic_event_t> held(event);
            if (wanted(event)) return held;
        }
        if (xcb_connection_has_error(c)) return nullptr;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

class Paste {
  public:
    explicit Paste(qsizetype limit)
        : c_(xcb_connect(nullptr, nullptr)),
          limit_(limit),
          deadline_(Clock::now() + kLongestWait) {}
    ~Paste() { xcb_disconnect(c_); }
    Paste(const Paste&) = delete;
    Paste& operator=(const Paste&) = delete;

    std::optional<QByteArray> text() {
        if (xcb_connection_has_error(c_)) return std::nullopt;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (!screen) return std::nullopt;
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        const xcb_atom_t clipboard = Atom(c_, "CLIPBOARD");
        property_ = Atom(c_, "KARVO_PASTE");
        incr_ = Atom(c_, "INCR");
        // The forms Qt reads as text, in its order.
        for (const char* form :
             {"UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain"}) {
            xcb_convert_selection(c_, window_, clipboard, Atom(c_, form), property_,
                                  XCB_CURRENT_TIME);
            xcb_flush(c_);
            const auto notified = WaitFor(c_, deadline_, [](xcb_generic_event_t* e) {
                return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
            });
            if (!notified) return std::nullopt;  // no answer: Qt's own forms, then
            const auto* answer = reinterpret_cast<xcb_selection_notify_event_t*>(notified.get());
            if (answer->property != XCB_NONE) return read();
        }
        return std::nullopt;
    }

  private:
    // The answer in the property, whole or (INCR) in pieces; at most limit_ + 1 bytes.
    std::optional<QByteArray> read() {
        QByteArray bytes;
        bool pieces = false;
        for (;;) {
            const std::uint32_t words = static_cast<std::uint32_t>(limit_ / 4 + 2);
            const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c_,
                xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                nullptr));
            if (!reply) return std::nullopt;
            if (!pieces && reply->type == incr_) {
                pieces = true;  // deleting the property has asked for the first piece
            } else {
                const int length = xcb_get_property_value_length(reply.get());
                bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
                if (!pieces || length == 0 || bytes.size() > limit_) break;
            }
            xcb_flush(c_);
            const xcb_atom_t property = property_;
            const auto next = WaitFor(c_, deadline_, [property](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!next) return std::nullopt;
        }
        if (bytes.size() > limit_ + 1) bytes.truncate(limit_ + 1);
        return bytes;
    }

    xcb_connection_t* c_;
    const qsizetype limit_;
    const Clock::time_point deadline_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
};

}  // namespace

std::optional<QByteArray> ForeignClipboardText(qsizetype limit) {
    // Under another platform (offscreen, Wayland) Qt's forms are all there is.
    if (QGuiApplication::platformName() != "xcb") return std::nullopt;
    return Paste(limit).text();
}

}  // namespace karvo
