// The faders in the frame: their host on the document, the engine's immediate client, the
// frame's take and the transport's text metrics.
#include "faders_view.h"
#include "frame.h"
#include "frame_record.h"
#include "frame_tracks.h"
#include "transport/transport_bar.h"
#include "view_plugins.h"

#include <QRegularExpression>

namespace virella {

namespace {

class FrameFadersHost : public FadersHost {
  public:
    explicit FrameFadersHost(Frame& frame) : frame_(frame) {}

    const Song& song() override { return frame_.document().song(); }

    // The track sheet's entries number a port within its driver from 0; the faders count
    // from 1, so the number at the end of each entry is raised by one.
    std::vector<std::string> output_names() override {
        std::vector<std::string> out = frame_.tracks().output_names();
        static const QRegularExpression number(QStringLiteral("Output (-?\\d+)$"));
        for (std::string& name : out) {
            QString text = QString::fromStdString(name);
            const QRegularExpressionMatch m = number.match(text);
            if (!m.hasMatch()) continue;
            text.replace(m.capturedStart(1), m.capturedLength(1),
                         QString::number(m.captured(1).toInt() + 1));
            name = text.toStdString();
        }
        return out;
    }

    bool send(std::span<const uint8_t> message, uint8_t port) override {
        Engine& engine = frame_.engine();
        return engine.manager_open() && engine.send_immediate(message, port);
    }
    bool recording() override { return frame_.document().song().recording; }
    // The position the engine last had from the manager's clock.
    uint32_t current_tick() override { return frame_.document().song().song_position; }
    void record(const Event& event) override { frame_.record_parts().recorder().append(event); }
    void help(int context) override { frame_.tracks().help(context); }
    bool transport_key(QKeyEvent& event) override { return frame_.tracks().transport_key(event); }
    int column_unit() override { return metrics().column_unit; }
    int line_unit() override { return metrics().line_unit; }

  private:
    TransportMetrics metrics() const {
        if (frame_.transport()) return frame_.transport()->metrics();
        return TransportMetrics{};
    }
    Frame& frame_;
};

} // namespace

ViewWindow* make_faders_view(Frame& frame) {
    auto* host = new FrameFadersHost(frame);
    auto* view = new FadersView(*host);
    QObject::connect(view, &QObject::destroyed, [host] { delete host; });
    return view;
}

} // namespace virella
