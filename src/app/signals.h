// SIGTERM, SIGHUP and SIGINT turned into a call on the event loop: the handler only writes a
// byte into a pipe, and the loop reads it like any other event, so nothing is saved inside a
// signal handler.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace karvo {

class CloseOnSignals : public QObject {
  public:
    // onSignal runs on the loop, once for each signal that arrives.
    explicit CloseOnSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CloseOnSignals() override;

  private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace karvo
