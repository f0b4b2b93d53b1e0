// The "EVTFILTER" dialog ("Event Filter"): the "&Event" kind list, one group per data field
// (data 1, data 2, duration, channel) with a comparison list and low and high fields with spin
// buttons, the "Beat" window with "&From", "&To" and "&Window", and "&New", "OK", "Cancel".
// Choosing a kind relabels, shows or hides the groups and loads that kind's bounds; OK checks
// every field in use and only then keeps the filter. While a data field has the focus, MIDI
// input (commands 1200..1202) fills it.
#pragma once
#include "dialogs/message_presenter.h"
#include "editing/filter.h"
#include "notes/note_names.h"
#include "region_dialogs/filter_fields.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;

namespace virella::region_dialogs {

class EventFilterDialog : public QDialog {
    Q_OBJECT
  public:
    // Group g (0 data 1, 1 data 2, 2 duration, 3 channel) has its comparison list at
    // 110 + 10 g, its low field at 111 + 10 g (spins + 1, + 2) and its high field at
    // 114 + 10 g (spins + 4, + 5). The beat window: check 150, fields 151, 154 and 157, each
    // followed by its two spins.
    enum : int {
        id_kind = 101,
        id_compare = 110,
        id_low = 111,
        id_high = 114,
        id_beat = 150,
        id_beat_from = 151,
        id_beat_to = 154,
        id_window = 157,
        id_new = 10,
    };
    static int compare_id(int group) { return id_compare + 10 * group; }
    static int low_id(int group) { return id_low + 10 * group; }
    static int high_id(int group) { return id_high + 10 * group; }

    EventFilterDialog(const editing::EventFilter& filter, const NoteNames& names,
                      MessagePresenter& presenter, QWidget* parent = nullptr);
    // The filter as shown when the dialog opened, and as stored once OK succeeded.
    const editing::EventFilter& filter() const { return filter_; }
    QGroupBox* group(int g) const { return groups_[size_t(g)].box; }

  public slots:
    // Commands 1200 (key in bits 8..15, velocity in 0..7), 1201 (controller), 1202 (program),
    // as the frame forwards MIDI input to the active window. Always handled.
    bool midi_command(uint16_t command, uint32_t param);
    void new_pressed();
    void accept() override;

  private:
    struct Group {
        QGroupBox* box = nullptr;
        QComboBox* compare = nullptr;
        QLineEdit* low = nullptr;
        QLineEdit* high = nullptr;
    };
    void build();
    QLineEdit* add_field(QHBoxLayout* row, int id, const char* caption, int chars);
    void show_filter();
    void show_group(int g, int64_t low, int64_t high);
    void kind_chosen(int index);
    void compare_chosen(int g);
    void beat_toggled();
    void step(QLineEdit* field, int delta);
    FieldRange range_of(const QLineEdit* field) const;
    GroupLook look(int g) const;
    // Reads an enabled field into value; false after showing why it was refused.
    bool read(QLineEdit* field, int64_t& value);
    void refuse(QLineEdit* field, Msg why);

    editing::EventFilter filter_;
    const NoteNames& names_;
    MessagePresenter& presenter_;
    QComboBox* kind_ = nullptr;
    std::array<Group, kFilterGroups> groups_{};
    QCheckBox* beat_ = nullptr;
    QLineEdit* beat_from_ = nullptr;
    QLineEdit* beat_to_ = nullptr;
    QLineEdit* window_ = nullptr;
};

} // namespace virella::region_dialogs
