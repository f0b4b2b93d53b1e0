// The Track menu: Erase, Kill, Status, Links, Copy, Merge, Select, Separate Channels, Strip
// Events and the mute maps, each run through the song document under its undo label.
#pragma once
#include "sheet_host.h"

#include <cstdint>

class QWidget;

namespace virella {

class TrackSheetView;

class TrackCommands {
  public:
    TrackCommands(SheetHost& host, QWidget* owner) : host_(host), owner_(owner) {}
    void set_sheet(TrackSheetView* sheet) { sheet_ = sheet; }
    // Runs command 501..511; false for another identifier.
    bool run(uint16_t id);

    void erase(bool kill);
    void status();
    void links();
    void copy();
    void merge();
    void select();
    void separate();
    void strip();
    void save_mute_map();
    void load_mute_map();

  private:
    const Song& song() const { return host_.document().song(); }
    // The single selected track: the current track when at most one is selected, else -1.
    int single_track() const;
    // Refuses with message 22 when more than one track is selected.
    int only_one();
    bool ask(const QString& text, const QString& title, int icon);
    void report(int number, const QString& fallback);
    void file_error(const QString& path, int error);
    bool edit(const char* label, unsigned touches, std::vector<int> tracks, bool restructures,
              const std::function<bool(Song&)>& change);
    SheetHost& host_;
    QWidget* owner_;
    TrackSheetView* sheet_ = nullptr;
    StripChoice strip_last_;
};

} // namespace virella
