// The sheet in the window under test, with the track dialogs answered from a script.
#pragma once
#include "frame_tracks.h"
#include "shell_fixture.h"
#include "track_sheet_view.h"

#include <deque>

namespace virella::test {

class ScriptedTrackDialogs : public TrackDialogs {
  public:
    std::optional<int> select_track(QWidget*, const Song&, int pre) override {
        preselected.push_back(pre);
        return next(tracks);
    }
    std::optional<StripChoice> strip(QWidget*, const StripChoice& last) override {
        strip_last = last;
        return next(strips);
    }
    std::optional<LinksList> links(QWidget*, const LinksList& l) override {
        links_shown = l;
        return next(link_lists);
    }
    std::optional<int> status(QWidget*, int) override { return next(statuses); }
    std::optional<int> mode(QWidget*, int) override { return next(modes); }
    std::optional<std::string> name(QWidget*, const std::string&) override { return next(names); }
    std::optional<int> port(QWidget*, const std::vector<std::string>& outputs, int) override {
        port_entries = outputs;
        return next(ports);
    }
    std::optional<ValueChoice> value(QWidget*, int, const ValueChoice&, int) override {
        return next(values);
    }
    QString open_name(QWidget*, const QString&, const QString&) override { return pop(files); }
    QString save_name(QWidget*, const QString&, const QString&) override { return pop(files); }

    std::deque<std::optional<int>> tracks, statuses, modes, ports;
    std::vector<std::string> port_entries;
    std::deque<std::optional<StripChoice>> strips;
    std::deque<std::optional<LinksList>> link_lists;
    std::deque<std::optional<std::string>> names;
    std::deque<std::optional<ValueChoice>> values;
    std::deque<QString> files;
    std::vector<int> preselected;
    StripChoice strip_last;
    LinksList links_shown;

  private:
    template <class T> static std::optional<T> next(std::deque<std::optional<T>>& q) {
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
    static QString pop(std::deque<QString>& q) {
        if (q.empty()) return {};
        QString v = q.front();
        q.pop_front();
        return v;
    }
};

class SheetTest : public ShellTest {
  protected:
    // Starts the window, takes the dialogs and records the undo labels the document gives.
    void open_window(const QString& song = {});
    TrackSheetView& sheet();
    const Song& song() { return frame_->document().song(); }
    // Sets track settings and events through a command, as a loaded song would have them.
    void set_up(const std::function<void(Song&)>& change);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The bytes the MPU-401 model sent since the last clear, once n have arrived.
    std::vector<uint8_t> sent(size_t n);
    std::vector<std::string> labels;
    ScriptedTrackDialogs dialogs_;
};

} // namespace virella::test
