// The frame's answer to what the editors ask (kit/editor_host.h), shared by every editor's plug.
#pragma once
#include "kit/editor_host.h"

#include <memory>

namespace virella {

class Frame;

namespace kit {

class FrameEditorHost : public EditorHost {
  public:
    explicit FrameEditorHost(Frame& frame);
    ~FrameEditorHost() override;

    SongDocument& document() override;
    MessagePresenter& presenter() override;
    EventDialogs& event_dialogs() override;
    const NoteNames& note_names() override;
    editing::EditState& edit_state() override;
    void regions_changed() override;
    bool playing() override;
    int zoom_measures() override;
    void position_moved(uint32_t ticks, const QWidget* sender) override;
    void rewind() override;
    void go_to_end_of_track(int track) override;
    void preview_note(const Event& note, int track) override;
    std::optional<int> select_track(QWidget* owner, int preselected) override;
    void report(Msg message) override;
    void beep() override;
    void help(int context) override;
    bool transport_key(QKeyEvent& event) override;
    EditorMetrics metrics() override;

    Frame& frame() { return frame_; }
    // The view's entry in the frame's view table (-1 when it is not a table view).
    int view_index(const QWidget* view) const;

  private:
    Frame& frame_;
    std::unique_ptr<EventDialogs> dialogs_;
};

} // namespace kit
} // namespace virella
