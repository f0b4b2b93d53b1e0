/*
 * Sends the manager's dialog, questions and boxes to the program whose call is being served,
 * looked up through current_connection() each time. Dialog updates go through tell, which queues a
 * record and moves on; questions and boxes go through exchange, which waits for an answer up to
 * the timeout. With no such program, dialog updates are dropped and the console presenter takes
 * the rest.
 */
#include "forwarding_presenter.h"

#include "connection.h"
#include "service.h"

namespace midiplx::service {

using namespace ipc;

namespace {

class ForwardingPresenter : public Presenter {
  public:
    explicit ForwardingPresenter(int ask_timeout_ms)
        : console_(make_console_presenter()), timeout_ms_(ask_timeout_ms) {}

    void create_dialog(uint16_t owner) override { tell(PresentOp::create_dialog, owner, 0, 0, {}); }
    void close_dialog() override { tell(PresentOp::close_dialog, 0, 0, 0, {}); }
    void set_item_text(int id, const std::string& text) override {
        tell(PresentOp::set_item_text, 0, id, 0, text);
    }
    void enable_owner(uint16_t owner, bool enable) override {
        tell(PresentOp::enable_owner, owner, enable, 0, {});
    }
    int ask(const std::string& text, const std::string& caption, unsigned flags) override {
        Connection* c = current_connection();
        if (!c) return console_->ask(text, caption, flags);
        auto answer = exchange(*c, PresentOp::ask, flags, text, caption);
        return answer ? int(*answer) : id_ok; // a program that cannot answer gets the default
    }
    void message_box(const std::string& text, const std::string& caption, unsigned flags) override {
        Connection* c = current_connection();
        if (!c) return console_->message_box(text, caption, flags);
        // The answer is ignored, but the wait keeps boxes shown in a row from piling up.
        exchange(*c, PresentOp::message_box, flags, text, caption);
    }

  private:
    // Sequence 0 goes with a record that awaits no answer. It is not marked droppable, so a full
    // queue cuts the program off instead of losing a dialog step.
    void tell(PresentOp op, uint16_t owner, int id, unsigned flags, const std::string& text) {
        Connection* c = current_connection();
        if (!c) return;
        Present p{uint16_t(op), owner, id, flags};
        c->queue(Kind::present, 0, &p, sizeof p, text.data(), text.size());
    }
    std::optional<int64_t> exchange(Connection& c, PresentOp op, unsigned flags,
                                    const std::string& text, const std::string& caption) {
        // A zero byte parts the two strings and the caption runs to the end: "Hi" with "Err" makes
        // 6 bytes.
        std::string payload = text + '\0' + caption;
        Present p{uint16_t(op), 0, 0, flags};
        return c.exchange(Kind::present, &p, sizeof p, payload.data(), payload.size(), timeout_ms_);
    }
    std::unique_ptr<Presenter> console_;
    int timeout_ms_;
};

} // namespace

std::unique_ptr<Presenter> make_forwarding_presenter(int ask_timeout_ms) {
    return std::make_unique<ForwardingPresenter>(ask_timeout_ms);
}

} // namespace midiplx::service
