// The key-map editor.
#include "setup_maps/key_map_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

namespace virella::setup {

using namespace map_controls;

// Edits one key map directly in the shared MapSet that the context refers to, so there is no
// private copy to throw away. Selecting a row makes show_key fill the fields from the stored
// entry; apply goes the other way, checking the fields, storing them, rewriting the row and
// passing the entry to the manager. Set calls apply, and so does done when the dialog is accepted.
// The spin buttons change only the field text, which counts once apply has read it.
QString KeyMapDialog::line(int key, const MapKey& e) {
    const QByteArray chan = off_or_number(e.channel).toLatin1();
    const QByteArray port = off_or_number(e.port).toLatin1();
    char text[64];
    std::snprintf(text, sizeof text, "%3d\t%-12.12s\t%3d\t%3.3s\t%3.3s", key, e.name.c_str(),
                  e.note, chan.constData(), port.constData());
    return QString::fromLatin1(text);
}

// A map number outside 0..7 is clamped, since map_ indexes the array unchecked from here on.
KeyMapDialog::KeyMapDialog(MapDialogContext context, int map, QWidget* parent)
    : QDialog(parent), context_(context), map_(std::clamp(map, 0, map_count - 1)) {
    setObjectName(QStringLiteral("KMAPDIAL"));
    setWindowTitle(QStringLiteral("Keyboard Map Edit"));
    build();
    const KeyMap& m = context_.maps.key_maps[map_];
    map_name_->setText(QString::fromLatin1(m.name.c_str()));
    for (int k = 0; k < map_entries; ++k) keys_->addItem(line(k, m.keys[k]));
    connect(keys_, &QListWidget::currentRowChanged, this, &KeyMapDialog::show_key);
    // Selected after the rows exist and the signal is connected, so that show_key fills the fields
    // for key 0.
    keys_->setCurrentRow(0);
}

KeyMapDialog::~KeyMapDialog() {
    // Without this, currentRowChanged could call show_key on an object whose own part is already
    // gone.
    keys_->disconnect(this); // the list loses its rows while the base class destroys it
}

void KeyMapDialog::build() {
    map_name_ = make_edit(this, 150, int(map_name_length));
    keys_ = make_list(this, 100);
    // The widths of the five fields in line() plus two spaces for each of its four tabs: 32
    // characters.
    show_in_columns(keys_, 3 + 12 + 3 + 3 + 3 + 4 * 2);
    key_name_ = make_edit(this, 102, int(key_name_length));
    dest_ = make_edit(this, 103, 3);
    chan_ = make_edit(this, 104, 3);
    port_ = make_edit(this, 105, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(make_label(this, QStringLiteral("&Key Map Name:"), map_name_));
    top->addWidget(map_name_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(make_label(this, QStringLiteral("Key &Name"), key_name_), 0, 0);
    fields->addWidget(key_name_, 0, 1, 1, 2);
    // The spin buttons will send 113, 114 and 115 for up and 123, 124 and 125 for down; step()
    // relies on these numbers.
    auto step = [this](int id) { this->step(id); };
    add_spin_field(fields, 1, QStringLiteral("&Dest"), dest_, 113, step);
    add_spin_field(fields, 2, QStringLiteral("&Chan"), chan_, 114, step);
    add_spin_field(fields, 3, QStringLiteral("&Port"), port_, 115, step);
    fields->setRowStretch(4, 1);

    QPushButton* set = make_button(this, 10, QStringLiteral("&Set"));
    // Enter in a field presses Set, so a key can be stored without closing the dialog.
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, &KeyMapDialog::apply);
    QPushButton* ok = make_button(this, 1, QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(ok);
    fields->addLayout(buttons, 5, 0, 1, 3);

    auto* middle = new QHBoxLayout;
    middle->addWidget(keys_, 1);
    middle->addLayout(fields);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
}

void KeyMapDialog::show_key(int key) {
    // The list reports row -1 when nothing is selected, which must not index the keys.
    if (key < 0) return;
    const MapKey& e = context_.maps.key_maps[map_].keys[key];
    key_name_->setText(QString::fromLatin1(e.name.c_str()));
    dest_->setText(QString::number(e.note));
    chan_->setText(off_or_number(e.channel));
    port_->setText(off_or_number(e.port));
}

bool KeyMapDialog::apply() {
    KeyMap& m = context_.maps.key_maps[map_];
    // The map name is stored before the key's fields are checked, so it is kept even when one of
    // them is refused.
    m.name = map_name_->text().toLatin1().toStdString();
    const int key = keys_->currentRow();
    if (key < 0) return true;
    const auto note = read_number(dest_->text(), 0, 127);
    const auto chan = read_off_or_channel(chan_->text());
    const auto port = read_off_or_channel(port_->text());
    // The first bad field in the order dest, chan, port is the one reported; the others are not
    // mentioned.
    QLineEdit* refused = !note ? dest_ : !chan ? chan_ : !port ? port_ : nullptr;
    if (refused) {
        context_.stop(
            this, refused == dest_   ? QStringLiteral(" Note Value Must be between 0 and 127 ")
                  : refused == chan_ ? QStringLiteral(" Channel Must be OFF or between 1 and 16 ")
                                     : QStringLiteral(" Port Must be OFF or between 1 and 16 "));
        // Puts back all four key fields, and must come before selectAll so that the restored text
        // is what gets selected.
        show_key(key); // the key keeps what it had
        refused->setFocus();
        refused->selectAll();
        return false;
    }
    MapKey& e = m.keys[key];
    e.name = key_name_->text().toLatin1().toStdString();
    e.note = uint8_t(*note);
    e.channel = *chan;
    e.port = *port;
    keys_->item(key)->setText(line(key, e));
    const uint8_t entry[3] = {e.note, e.channel, e.port};
    // The entry goes out in the order note, channel, port, with 255 for a channel or port that is
    // "OFF".
    SETKEYMAPDATA(int16_t(map_), int16_t(key), entry);
    return true;
}

void KeyMapDialog::step(int id) {
    // 113 gives +1 and 123 gives -1; the last digit, 3 for both, picks the field.
    const int delta = id < 120 ? 1 : -1;
    switch (id % 10) {
    case 3:
        dest_->setText(stepped_number(dest_->text(), delta, 0, 127));
        break;
    case 4:
        chan_->setText(stepped_off_or_channel(chan_->text(), delta));
        break;
    case 5:
        port_->setText(stepped_off_or_channel(port_->text(), delta));
        break;
    }
}

// Accepting, rejecting and closing all come through here. Rejecting skips apply, but entries
// already stored with Set stay in the maps and in the manager.
void KeyMapDialog::done(int result) {
    // OK keeps what the fields hold; a refused value keeps the dialog open.
    if (result == QDialog::Accepted && !apply()) return;
    QDialog::done(result);
}

} // namespace virella::setup
