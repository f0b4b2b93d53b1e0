// The engine's manager link in a Qt program: the manager's exports through libmidiplx, and its
// notices through the program's event loop on the Qt notice pump, so that the engine and the
// window share one window procedure. A polling feed serves links without a pump (the
// in-process manager of tests).
#pragma once
#include "engine/manager_link.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace midiplx::qt {
class NoticePump;
}

namespace virella {

// Where a window's posted notices come from.
class NoticeFeed : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  signals:
    void notice(const virella::ManagerNotice& notice);
    // The manager has gone: a text to show.
    void manager_gone(const QString& message);
};

class QtManagerLink : public NoticeFeed, public ManagerLink {
    Q_OBJECT
  public:
    explicit QtManagerLink(QObject* parent = nullptr);
    ~QtManagerLink() override;

    bool load_library() override;
    void free_library() override;
    // libmidiplx serialises its calls itself.
    bool callable_from_any_thread() const override { return true; }
    RINGBUF* allocate_ring(uint16_t size) override { return base_->allocate_ring(size); }
    void* allocate_block(uint32_t bytes) override { return base_->allocate_block(bytes); }
    void free_block(void* block) override { base_->free_block(block); }
    void set_sent_handler(uint16_t window, SentNoticeHandler handler) override;
    // Posted notices come as signals: none is ever waiting here.
    int next_notice(ManagerNotice&, int) override { return 0; }
    uint32_t now_ms() override { return base_->now_ms(); }
    void idle() override { base_->idle(); }

    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                     RINGBUF* out_ring) override {
        return base_->OPENMIDI(instance, window, flags, in_ring, out_ring);
    }
    void CLOSEMIDI(int16_t handle) override { base_->CLOSEMIDI(handle); }
    int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                         size_t length) override {
        return base_->STOREMIDIOUT(handle, message, port, length);
    }
    int32_t INFOMIDI(int16_t selector) override { return base_->INFOMIDI(selector); }
    void SETFLAGSMIDI(int16_t selector, uint16_t value) override {
        base_->SETFLAGSMIDI(selector, value);
    }
    int16_t STARTMIDICLOCK(int16_t from_zero) override { return base_->STARTMIDICLOCK(from_zero); }
    int16_t STOPMIDICLOCK() override { return base_->STOPMIDICLOCK(); }
    int16_t REWINDMIDI() override { return base_->REWINDMIDI(); }
    uint32_t SETMIDITICKPOSITION(uint32_t t) override { return base_->SETMIDITICKPOSITION(t); }
    uint32_t SETMIDIMSECPOSITION(uint32_t ms) override { return base_->SETMIDIMSECPOSITION(ms); }
    int16_t FASTFORWARDMIDI() override { return base_->FASTFORWARDMIDI(); }
    int16_t NORMFORWARDMIDI() override { return base_->NORMFORWARDMIDI(); }
    void CLOCKACKMIDI(int16_t handle) override { base_->CLOCKACKMIDI(handle); }
    int16_t SETMIDITEMPOMAP(int16_t handle, RINGBUF* buffer) override {
        return base_->SETMIDITEMPOMAP(handle, buffer);
    }
    void SETMIDIINCHANNEL(int16_t port, int16_t channel) override {
        base_->SETMIDIINCHANNEL(port, channel);
    }
    int16_t SETMIDIINTHRU(int16_t in_port, int16_t out_port) override {
        return base_->SETMIDIINTHRU(in_port, out_port);
    }
    int16_t GETMIDIPORTNAME(char* buffer, int16_t port, int16_t input) override {
        return base_->GETMIDIPORTNAME(buffer, port, input);
    }

  private:
    std::unique_ptr<ManagerLink> base_;
    std::unique_ptr<midiplx::qt::NoticePump> pump_;
};

// Drains a link's posted notices from the event loop every few milliseconds, and at once when
// asked.
class PollingNoticeFeed : public NoticeFeed {
    Q_OBJECT
  public:
    explicit PollingNoticeFeed(ManagerLink& link, int period_ms = 5, QObject* parent = nullptr);
    // Emits every notice waiting now; false when the manager has gone.
    bool drain();

  private:
    ManagerLink& link_;
    QTimer timer_;
};

} // namespace virella
