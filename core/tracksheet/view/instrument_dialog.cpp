/*
 * Lets the user pick or describe an instrument, hear it, and apply it to the tracks that were
 * selected when the dialog opened. Choosing a line copies its record into the fields; OK reads the
 * fields back, stores them in the database and the tracks, and saves the database. With a single
 * selected track the bank method is changed in the song at once, and method_before_ keeps the old
 * one for Cancel. Deleted records are only marked until an OK removes them, while New and loading
 * a file act on the shared database immediately.
 */
#include "instrument_dialog.h"

#include "dialogs/message_presenter.h"
#include "document/song_document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstring>

namespace virella {

namespace {

QSpinBox* field(QWidget* parent, const char* name, int value, int minimum, int maximum) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(-99999, 99999); // typed values outside minimum..maximum are refused on OK
    // The range has to be set first, because a spin box clamps its value to the range in force.
    s->setValue(value);
    // The true limits travel with the box as properties, which out_of_range reads when OK is
    // pressed.
    s->setProperty("minimum_value", minimum);
    s->setProperty("maximum_value", maximum);
    return s;
}

std::string fixed(const char* text, size_t size) {
    // A full field may lack a terminating zero, so its size bounds the search.
    return std::string(text, strnlen(text, size));
}

} // namespace

InstrumentDialog::InstrumentDialog(InstrumentHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName("TRKINSTRUMENT");
    setWindowTitle("Instrument Name");
    const Song& s = host_.document().song();
    // The tracks are gathered once; a later change of selection does not affect the open dialog.
    for (int t = 0; t < kTracks; ++t)
        if (s.trkinfo[size_t(t)].selected) tracks_.push_back(t);
    // A cancelled dialog leaves its deletion marks on the records. Without this reset the next OK
    // would remove records the user had decided to keep.
    for (InstrumentRecord& r : host_.database().records()) r.deleted = 0;
    // The widgets must exist before the list and the fields are filled.
    build();
    refill_list();
    if (tracks_.size() == 1) {
        const TrkInfo& t = s.trkinfo[size_t(tracks_.front())];
        InstrumentFields f;
        f.name = fixed(t.instrument, sizeof t.instrument);
        f.port = t.port + 1;
        // The track's stored forms are turned into what the user sees: channel 0 is unset, and a
        // stored bank or patch of 1 is shown as 0.
        if (t.channel) f.channel = t.channel;
        if (t.bank) f.bank = t.bank - 1;
        if (t.patch) f.patch = t.patch - 1;
        f.method = t.bank_method;
        show_fields(f);
    } else {
        // Several tracks may differ, so none of their values is shown; the fields start empty with
        // the default method.
        InstrumentFields f;
        f.method = host_.default_method();
        show_fields(f);
    }
}

void InstrumentDialog::build() {
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("list 101");
    grid->addWidget(list_, 1, 0, 8, 1);
    name_ = new QLineEdit(this);
    name_->setObjectName("edit 102");
    name_->setMaxLength(kInstrumentNameMax);
    grid->addWidget(new QLabel("&Instrument Name", this), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 3);
    equipment_ = new QComboBox(this);
    equipment_->setObjectName("combo 103");
    for (const std::string& n : host_.method_names())
        equipment_->addItem(QString::fromStdString(n));
    grid->addWidget(new QLabel("&Equipment", this), 1, 1);
    grid->addWidget(equipment_, 1, 2, 1, 2);
    file_ = new QComboBox(this);
    file_->setObjectName("combo 104");
    file_->setEditable(true);
    file_->addItems(host_.database_files());
    file_->setEditText(QString::fromLatin1(host_.document().song().instrument_db.data()));
    grid->addWidget(new QLabel("Instrument &File", this), 2, 1);
    grid->addWidget(file_, 2, 2, 1, 2);
    // At least one port is allowed, so the limits stay usable when there are no output ports.
    port_ = field(this, "edit 105", 1, 1, std::max(1, host_.output_ports()));
    grid->addWidget(new QLabel("&Port:", this), 3, 1);
    grid->addWidget(port_, 3, 2);
    // spin and check are references to the member pointers, so this call also sets the members.
    // Unticking a box disables its number, which takes it out of the range check.
    auto row = [&](int r, const char* caption, QSpinBox*& spin, const char* spin_name,
                   QCheckBox*& check, const char* check_name, int min, int max) {
        spin = field(this, spin_name, min, min, max);
        check = new QCheckBox(caption, this);
        check->setObjectName(check_name);
        connect(check, &QCheckBox::toggled, spin, &QWidget::setEnabled);
        grid->addWidget(check, r, 1);
        grid->addWidget(spin, r, 2);
    };
    row(4, "&Channel:", channel_, "edit 106", channel_on_, "check 107", 1, 16);
    row(5, "&Bank:", bank_, "edit 108", bank_on_, "check 109", 0, 16383);
    row(6, "P&atch:", patch_, "edit 110", patch_on_, "check 111", 0, 127);
    auto button = [&](const char* text, const char* name, int r, int c) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Otherwise a focused button would take over the Enter key from OK.
        b->setAutoDefault(false);
        grid->addWidget(b, r, c);
        return b;
    };
    delete_ = button("&Delete", "button 112", 7, 1);
    connect(delete_, &QPushButton::clicked, this, &InstrumentDialog::delete_clicked);
    connect(button("&New", "button 113", 7, 2), &QPushButton::clicked, this,
            &InstrumentDialog::new_clicked);
    connect(button("&Save File", "button 17", 7, 3), &QPushButton::clicked, this,
            &InstrumentDialog::save_clicked);
    auto* ok = button("OK", "button 1", 8, 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &InstrumentDialog::accept);
    connect(button("Cancel", "button 2", 8, 3), &QPushButton::clicked, this,
            &InstrumentDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
        // The row is -1 when no line is current, as after the last one is removed.
        delete_->setEnabled(r >= 0);
        if (r >= 0) choose_line(r);
    });
    // textEdited reports typing only, so names set by the program do not start a search. In the
    // same way activated reports only the user's choices in the combo boxes.
    connect(name_, &QLineEdit::textEdited, this, &InstrumentDialog::name_typed);
    connect(equipment_, &QComboBox::activated, this, &InstrumentDialog::choose_method);
    connect(file_, &QComboBox::activated, this, [this](int i) { choose_file(file_->itemText(i)); });
    delete_->setEnabled(false);
}

void InstrumentDialog::refill_list() {
    // Clearing the list would otherwise report row changes and act as if lines had been chosen. As
    // the handler is silent, the Delete button is switched off by hand.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const std::string& n : host_.database().sorted_names())
        list_->addItem(QString::fromStdString(n));
    delete_->setEnabled(false);
}

void InstrumentDialog::show_fields(const InstrumentFields& f) {
    name_->setText(QString::fromStdString(f.name));
    port_->setValue(f.port);
    auto put = [](QSpinBox* s, QCheckBox* c, const std::optional<int>& v, int off) {
        c->setChecked(v.has_value());
        // toggled fires only when the tick changes. On the first call an unset value finds the box
        // already unticked, and its number would stay enabled without this line.
        s->setEnabled(v.has_value());
        s->setValue(v.value_or(off));
    };
    put(channel_, channel_on_, f.channel, 1);
    put(bank_, bank_on_, f.bank, 0);
    put(patch_, patch_on_, f.patch, 0);
    // A method beyond the list shows no equipment, and fields() then reads it as method 0.
    equipment_->setCurrentIndex(f.method < equipment_->count() ? f.method : -1);
}

InstrumentFields InstrumentDialog::fields() const {
    InstrumentFields f;
    f.name = name_->text().toLatin1().toStdString();
    f.port = port_->value();
    if (channel_on_->isChecked()) f.channel = channel_->value();
    if (bank_on_->isChecked()) f.bank = bank_->value();
    if (patch_on_->isChecked()) f.patch = patch_->value();
    f.method = std::max(0, equipment_->currentIndex());
    return f;
}

// Highlights the first line that begins with the typed text, ignoring case. Without a match the
// earlier highlight stays.
void InstrumentDialog::name_typed(const QString& text) {
    for (int r = 0; r < list_->count(); ++r)
        if (list_->item(r)->text().startsWith(text, Qt::CaseInsensitive)) {
            // With the signal let through, choose_line would overwrite the name while it is being
            // typed.
            const QSignalBlocker block(list_);
            list_->setCurrentRow(r);
            delete_->setEnabled(true);
            return;
        }
}

// Only the single selected track follows the dialog before OK; the method it had is kept the
// first time, so that Cancel can put it back.
void InstrumentDialog::set_track_method(int method) {
    if (tracks_.size() != 1) return;
    const int t = tracks_.front();
    const uint8_t now = host_.document().song().trkinfo[size_t(t)].bank_method;
    if (now == method) return;
    // emplace does not replace an existing entry: going from method 2 to 3 and then 5 still keeps
    // 2 for Cancel.
    method_before_.emplace(t, now);
    SongChange c;
    c.touches = touch_tracks;
    c.tracks = {t};
    c.marks_changed = false;
    host_.document().apply(c, [&](Song& s) {
        s.trkinfo[size_t(t)].bank_method = uint8_t(method);
        return true;
    });
}

// Shows the line's record and, with one selected track, plays it on a changed copy of that track's
// settings. The song itself gets only the bank method.
void InstrumentDialog::choose_line(int row) {
    InstrumentRecord* r = host_.database().find(list_->item(row)->text().toStdString());
    if (!r) return;
    const InstrumentFields f = fields_of(*r);
    show_fields(f);
    if (tracks_.size() != 1) return;
    const TrkInfo& track = host_.document().song().trkinfo[size_t(tracks_.front())];
    TrkInfo as = track;
    as.channel = uint8_t(f.channel.value_or(track.channel));
    // With no channel in the record or the track there is nothing to play on, and the track's
    // method is left alone as well.
    if (as.channel == 0) return;
    set_track_method(f.method);
    as.port = uint8_t(f.port - 1);
    // An unset bank or patch becomes none here instead of falling back to the track's value, as
    // the channel does.
    as.bank = uint16_t(f.bank ? *f.bank + 1 : 0);
    as.patch = uint8_t(f.patch ? *f.patch + 1 : 0);
    as.bank_method = uint8_t(f.method);
    host_.audition(as);
}

void InstrumentDialog::choose_method(int index) {
    set_track_method(index);
}

void InstrumentDialog::choose_file(const QString& name) {
    file_->setEditText(name);
    const DbResult r = host_.database().load(host_.read_path(name.toStdString()));
    if (!r.ok) host_.file_error(r.text);
    // The list is filled again even after a failed load, so it shows what the database now holds.
    refill_list();
}

void InstrumentDialog::delete_clicked() {
    const int row = list_->currentRow();
    if (row < 0) return;
    if (InstrumentRecord* r = host_.database().find(list_->item(row)->text().toStdString()))
        r->deleted = 1;
    // takeItem hands the item over to the caller, who has to delete it.
    delete list_->takeItem(row);
    name_->setText(list_->count() ? list_->item(0)->text() : QString());
}

void InstrumentDialog::new_clicked() {
    // The records go from memory at once, and Cancel does not bring them back.
    host_.database().clear();
    refill_list();
    file_->setEditText({});
}

// Records the file name in the song and then writes the database there. The name is kept in the
// song even if the write fails, and an empty name ends the work before any file is written.
void InstrumentDialog::save_database() {
    const std::string name = database_file_name(file_->currentText().toStdString());
    SongChange c;
    c.touches = touch_settings;
    host_.document().apply(c, [&](Song& s) {
        set_instrument_db(s, name.c_str());
        return true;
    });
    if (name.empty()) return;
    const DbResult r = host_.database().save(host_.write_path(name));
    if (!r.ok) host_.file_error(r.text);
}

void InstrumentDialog::save_clicked() {
    save_database();
}

bool InstrumentDialog::out_of_range(QSpinBox* s) {
    // A disabled number belongs to an unticked box and is not used, so its value does not matter.
    if (!s->isEnabled()) return false;
    const int v = s->value();
    if (v >= s->property("minimum_value").toInt() && v <= s->property("maximum_value").toInt())
        return false;
    host_.presenter().show(this, "Out of Range.", kMessageTitle, MessageButtons::ok,
                           MessageIcon::none);
    // Focus and selection let the user type a new value over the refused one.
    s->setFocus();
    s->selectAll();
    return true;
}

// Checks the input, asks before altering an existing instrument, and only then updates the
// database and the tracks. An early return leaves the dialog open with the fields as typed.
void InstrumentDialog::accept() {
    const InstrumentFields f = fields();
    SongChange c;
    c.touches = touch_tracks;
    c.tracks = tracks_;
    c.label = "Instrument";
    if (f.name.empty()) {
        host_.document().apply(c, [&](Song& s) {
            // An empty name clears only the instrument name of the tracks; port, channel, bank and
            // patch stay.
            for (int t : tracks_) std::memset(s.trkinfo[size_t(t)].instrument, 0, 21);
            return true;
        });
        save_database();
        QDialog::accept();
        // The dialog is already closed here, so the message belongs to its parent window.
        host_.presenter().show(parentWidget(), "No instrument was selected", kMessageTitle,
                               MessageButtons::ok, MessageIcon::information);
        return;
    }
    for (QSpinBox* s : {port_, channel_, bank_, patch_})
        if (out_of_range(s)) return;
    InstrumentDb& db = host_.database();
    InstrumentRecord* same = db.find(f.name);
    // The question comes before any track changes: No leaves the tracks and the database as
    // they were and the dialog open.
    if (same && differs(*same, f) &&
        host_.presenter().show(this, "Modify Existing Instrument?", kMessageTitle,
                               MessageButtons::yes_no, MessageIcon::question) != answer_yes)
        return;
    // The record is written through its pointer before the removal below can shift the records.
    if (same) {
        store_instrument(*same, f);
    } else {
        InstrumentRecord r;
        store_instrument(r, f);
        // A new instrument goes to the front of the records.
        db.records().insert(db.records().begin(), r);
    }
    auto& rec = db.records();
    rec.erase(std::remove_if(rec.begin(), rec.end(),
                             [](const InstrumentRecord& r) { return r.deleted != 0; }),
              rec.end());
    // One change covers all the selected tracks under a single label.
    host_.document().apply(c, [&](Song& s) {
        for (int t : tracks_) apply_instrument(s.trkinfo[size_t(t)], f);
        return true;
    });
    // The applied method is now the wanted one, so nothing is left for Cancel to restore.
    method_before_.clear();
    save_database();
    host_.tracks_changed();
    QDialog::accept();
}

// Puts back the bank method that trying out instruments changed. Changes to the database are not
// undone.
void InstrumentDialog::reject() {
    for (const auto& [t, method] : method_before_) {
        SongChange c;
        c.touches = touch_tracks;
        c.tracks = {t};
        c.marks_changed = false;
        // The values are copied into named captures, since C++17 lambdas cannot capture structured
        // bindings directly.
        host_.document().apply(c, [&, t = t, method = method](Song& s) {
            s.trkinfo[size_t(t)].bank_method = method;
            return true;
        });
    }
    method_before_.clear();
    QDialog::reject();
}

} // namespace virella
