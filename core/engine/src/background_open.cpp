#include "engine/background_open.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace virella {

BackgroundOpen::BackgroundOpen(Engine& engine, ManagerLink& link, QObject* parent)
    : QObject(parent), engine_(engine), link_(link) {}

BackgroundOpen::~BackgroundOpen() {
    destroying_ = true; // a result coming in while this waits is not handed on
    if (thread_.joinable()) {
        while (!connected_.load(std::memory_order_acquire))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread_.join();
    }
    // Nobody takes the result any more: what the opening made is given back.
    if (running_) Engine::give_back(link_, connection_);
}

bool BackgroundOpen::start() {
    if (running_ || engine_.manager_open()) return false;
    running_ = true;
    connected_.store(false);
    // The library and its notice path belong to this thread.
    connection_ = engine_.load_manager();
    if (connection_.msg != EngineMsg::none || !link_.callable_from_any_thread()) {
        Engine::connect_manager(link_, engine_.config(), connection_);
        connected_.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, &BackgroundOpen::take_result, Qt::QueuedConnection);
        return true;
    }
    const EngineConfig config = engine_.config();
    thread_ = std::thread([this, config] {
        Engine::connect_manager(link_, config, connection_);
        connected_.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, &BackgroundOpen::take_result, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundOpen::take_result() {
    if (!running_ || destroying_) return;
    if (thread_.joinable()) thread_.join();
    running_ = false;
    const EngineMsg msg = engine_.finish_open(connection_);
    emit finished(msg);
}

} // namespace virella
