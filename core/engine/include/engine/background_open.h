// Opens an engine's manager without blocking the event loop: the manager calls of the opening
// (which start the manager service and its driver when none runs) are made on a thread of
// their own, and the result is handed back to the engine through the event loop. A link that
// must be called from its own thread is opened on it, and the result still comes back through
// the event loop, so that a program sees one order of events either way.
#pragma once
#include "engine/engine.h"

#include <QObject>
#include <atomic>
#include <thread>

namespace virella {

class BackgroundOpen : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundOpen(Engine& engine, ManagerLink& link, QObject* parent = nullptr);
    // Waits for an opening still under way, turning the event loop meanwhile (the manager's
    // start-up questions are answered on it), and closes what it opened.
    ~BackgroundOpen() override;

    // Starts the opening; finished() follows from the event loop. False when one runs already
    // or the manager is open.
    bool start();
    bool running() const { return running_; }

  signals:
    // The engine has taken the result: EngineMsg::none when the manager is open, else the
    // failing step, whose message the engine has shown.
    void finished(virella::EngineMsg msg);

  private:
    void take_result();

    Engine& engine_;
    ManagerLink& link_;
    ManagerConnection connection_;
    std::thread thread_;
    std::atomic<bool> connected_{false}; // the thread has filled connection_
    bool running_ = false;
    bool destroying_ = false;
};

} // namespace virella
