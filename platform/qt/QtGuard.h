#pragma once
// Handlers connected to signals run inside the guard, so that no exception crosses the event
// loop.
#include <QObject>

#include "platform/Runtime.h"

namespace platform {

// Connects `signal` of `sender` to the handler `slot` of `receiver`, run inside Guard under
// the name `handler` (a text that lives as long as the program). The signal's arguments are
// not passed on. No sender, no connection.
template <class Sender, class Signal, class Receiver>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, const char* handler,
                    void (Receiver::*slot)()) {
  if (!sender) return;
  QObject::connect(sender, signal, receiver,
                   [receiver, handler, slot] { Guard(handler, [&] { (receiver->*slot)(); }); });
}

}  // namespace platform
