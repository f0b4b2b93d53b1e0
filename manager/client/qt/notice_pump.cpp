/*
 * Brings the manager's notices into the Qt event loop. A socket notifier watches the notice
 * descriptor and each activation empties the queue, emitting one signal per notice; requests that
 * need an answer reach the registered handlers through a static procedure.
 */
#include "midiplx_qt.h"

namespace midiplx::qt {

NoticePump::NoticePump(QObject* parent) : QObject(parent) {
    notifier_ = std::make_unique<QSocketNotifier>(MIDINOTICEFD(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &NoticePump::drain);
}

void NoticePump::set_handler(uint16_t window, Handler handler) {
    handlers_[window] = std::move(handler);
    // The pump itself is the context, so it must outlive the registration.
    SETMIDIWINDOWPROC(window, &NoticePump::proc, this);
}

int32_t NoticePump::proc(void* context, uint16_t window, uint16_t msg, uint16_t wparam,
                         int64_t lparam) {
    auto* self = static_cast<NoticePump*>(context);
    auto it = self->handlers_.find(window);
    return it == self->handlers_.end() ? 0 : it->second(msg, wparam, lparam);
}

void NoticePump::drain() {
    MIDINOTICE n;
    // A timeout of 0 keeps the event loop from blocking, and fetching until nothing is left resets
    // the descriptor.
    while (GETMIDINOTICE(&n, 0) == 1) {
        if (n.window == 0 && n.msg == MIDI_MANAGER_GONE) {
            QString why = QString::fromUtf8(MIDIMANAGERERROR());
            QString text = QStringLiteral("The MIDI interface manager has gone");
            if (!why.isEmpty() && why != QStringLiteral("the MIDI interface manager has gone"))
                text += QStringLiteral(": ") + why;
            emit manager_gone(text + QLatin1Char('.'));
            continue;
        }
        emit notice(n.window, n.msg, n.wparam, n.lparam);
    }
}

} // namespace midiplx::qt
