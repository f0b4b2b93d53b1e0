// Start-up for programs without a display: progress lines and errors on standard error, each
// question answered with its default button (OK).
#include "midiplx/core.h"

#include <cstdio>

namespace midiplx {

namespace {

class ConsolePresenter : public Presenter {
  public:
    void create_dialog(uint16_t) override { std::fputs("MIDI Interface Manager\n", stderr); }
    void close_dialog() override {}
    void set_item_text(int id, const std::string& text) override {
        if (id == hello_stage || id == hello_detail) std::fprintf(stderr, "  %s\n", text.c_str());
    }
    int ask(const std::string& text, const std::string& caption, unsigned) override {
        std::fprintf(stderr, "%s: %s [OK]\n", caption.c_str(), text.c_str());
        return id_ok;
    }
    void message_box(const std::string& text, const std::string& caption, unsigned) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

} // namespace

std::unique_ptr<Presenter> make_console_presenter() {
    return std::make_unique<ConsolePresenter>();
}

} // namespace midiplx
