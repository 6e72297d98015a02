// The ends nobody asks for turned into a call on the event loop: on Linux SIGTERM, SIGHUP and
// SIGINT (the handler only writes a byte into a pipe, which the loop reads like any other
// event, so nothing is saved inside a signal handler); on Windows the end of the session
// (WM_QUERYENDSESSION and WM_ENDSESSION). signals_posix.cpp and signals_windows.cpp are the
// two sides.
#pragma once

#include <QObject>
#include <functional>

namespace karvo {

class CloseOnSignals : public QObject {
  public:
    // onSignal runs on the loop, once for each signal or session end that arrives.
    explicit CloseOnSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CloseOnSignals() override;

  private:
    std::function<void()> onSignal_;
};

}  // namespace karvo
