#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "platform/UserDefaults.h"

// The stores write on the store's writer thread and report on the main thread: waits for the
// queued writes and delivers their reports, so that counting valueChanged is exact.
inline void settleWrites(platform::UserDefaults& store)
{
    store.waitForWrites();
    QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
}
