// The Windows side of the ends nobody asks for: the end of the session. WM_QUERYENDSESSION
// keeps the picture at once, since after WM_ENDSESSION the system may end the process at any
// moment; a WM_ENDSESSION that comes alone does the same. The window's close is Qt's own.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "app/signals.h"

namespace karvo {
namespace {

class SessionEnd : public QObject, public QAbstractNativeEventFilter {
  public:
    SessionEnd(std::function<void()> onEnd, QObject* parent)
        : QObject(parent), onEnd_(std::move(onEnd)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SessionEnd() override {
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows-generic-MSG" || !message) return false;
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.message == WM_QUERYENDSESSION) {
            onEnd_();
            if (result) *result = TRUE;  // the session may end: the picture is kept
            return true;
        }
        if (msg.message == WM_ENDSESSION && msg.wParam) {
            onEnd_();
            if (result) *result = 0;
            return true;
        }
        return false;
    }

  private:
    std::function<void()> onEnd_;
};

}  // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    new SessionEnd([this] { onSignal_(); }, this);
}

CloseOnSignals::~CloseOnSignals() = default;

}  // namespace karvo
