// The Edit menu's commands Quantize, Swing, Humanize, Slide, Length, Rechannel, Retrograde,
// Transpose and Remap: each asks for its parameters, then runs its operation on the selected
// tracks as one undoable change. A refused operation shows its message and changes nothing.
#include "editing/operations.h"
#include "frame.h"
#include "frame_tracks.h"
#include "transform_dialogs/remap_dialog.h"
#include "transform_dialogs/transform_dialogs.h"

#include <random>

namespace virella {

using namespace editing;

namespace {

using Operation = std::function<Msg(Song&, const EditScope&)>;

// The parameters kept from one use of a dialog to the next, for as long as the window lives.
class TransformKept : public QObject {
  public:
    explicit TransformKept(QObject* parent) : QObject(parent) {}
    QuantizeParams quantize;
    SwingParams swing;
    SlideParams slide;
    TransposeParams transpose;
    RemapChoice remap;
};

} // namespace

void Frame::add_transform_handlers() {
    auto* kept = new TransformKept(this);
    // Runs `op` on the selected tracks as the change `label`: a refusal leaves no undo step and
    // no change mark behind, and shows its message.
    auto edit = [this](const char* label, const Operation& op) {
        Msg refusal = Msg::none;
        SongChange c;
        c.touches = touch_events;
        c.tracks = selected_tracks(document().song());
        c.label = label;
        begin_busy();
        const bool done = document().apply(c, [&](Song& s) {
            refusal = op(s, edit_state().scope());
            return refusal == Msg::none;
        });
        end_busy();
        if (refusal != Msg::none) report(int(refusal));
        return done;
    };
    MessagePresenter& presenter = deps_.presenter;

    handlers_[207] = [this, kept, edit, &presenter] {
        QuantizeDialog d(kept->quantize);
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        kept->quantize = d.params();
        const QuantizeParams p = kept->quantize;
        edit("Quantize", [p](Song& s, const EditScope& e) { return quantize(s, e, p); });
    };
    handlers_[214] = [this, kept, edit, &presenter] {
        SwingDialog d(kept->swing);
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        kept->swing = d.params();
        const SwingParams p = kept->swing;
        // Swing may run while the song plays: the engine locates again before it next fills.
        if (edit("Swing", [p](Song& s, const EditScope& e) { return swing(s, e, p); }))
            engine().set_position(document().song().song_position);
    };
    handlers_[216] = [this, edit, &presenter] {
        HumanizeDialog d;
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        HumanizeParams p = d.params();
        p.seed = uint32_t(std::random_device{}());
        edit("Humanize", [p](Song& s, const EditScope& e) { return humanize(s, e, p); });
    };
    handlers_[208] = [this, kept, edit, &presenter] {
        const SongInfo& si = document().song().songinfo;
        SlideDialog d(kept->slide, si.meter_beats, si.meter_unit, si.resolution);
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        kept->slide = d.params();
        const SlideParams p = kept->slide;
        edit("Slide", [p](Song& s, const EditScope& e) { return slide(s, e, p); });
    };
    handlers_[209] = [this, edit, &presenter] {
        LengthDialog d;
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        const LengthParams p = d.params();
        edit("Length", [p](Song& s, const EditScope& e) { return length(s, e, p); });
    };
    handlers_[210] = [this, edit, &presenter] {
        RechannelDialog d;
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        const uint8_t channel = d.channel();
        edit("Rechannel",
             [channel](Song& s, const EditScope& e) { return rechannel(s, e, channel); });
    };
    handlers_[211] = [edit] {
        edit("Retrograde", [](Song& s, const EditScope& e) { return retrograde(s, e); });
    };
    handlers_[212] = [this, kept, edit, &presenter] {
        TransposeDialog d(kept->transpose, tracks_->note_names());
        if (run_transform_dialog(d.table(), presenter, this) != 1) return;
        kept->transpose = d.params();
        const TransposeParams p = kept->transpose;
        edit(p.mode == TransposeMode::same_pitch ? "Set Pitch" : "Transpose",
             [p](Song& s, const EditScope& e) { return transpose(s, e, p); });
    };
    handlers_[213] = [this, kept, edit] {
        RemapDialog d(
            kept->remap, [this] { beep(); }, this);
        if (d.exec() != QDialog::Accepted) return;
        kept->remap = d.choice();
        const RemapParams p = RemapDialog::params(kept->remap);
        edit("Remap", [p](Song& s, const EditScope& e) { return remap(s, e, p); });
    };
}

} // namespace virella
