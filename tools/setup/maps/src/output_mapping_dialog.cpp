// The output mapping dialog: the assignment of maps to each output port and channel.
#include "setup_maps/output_mapping_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"
#include "setup_maps/key_map_dialog.h"
#include "setup_maps/program_map_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace virella::setup {

using namespace map_controls;

namespace {

// Shows and changes which maps the manager applies to a port and channel, and opens the editors
// for the maps themselves. The assignments live in the manager: show_assignments asks for them
// whenever the port or channel changes, and map_chosen sends a new choice at once. The maps live
// in the shared MapSet, which the editors change and save_maps writes to disk. While the code
// itself sets list rows, showing_ keeps map_chosen from sending them back as if the user had
// chosen them. These identifiers also serve as the values of last_list_.
constexpr int key_list_id = 101;
constexpr int program_list_id = 102;

// A map list's entry: "No Mapping", then the maps by name, "Undefined Map" when it has none.
QString map_entry(const std::string& name) {
    return name.empty() ? QStringLiteral("Undefined Map") : QString::fromLatin1(name.c_str());
}

// The manager's assignment as a list row: 255 is "No Mapping" at row 0.
int row_of(int16_t assignment) {
    // Map 0 is row 1 and map 7 is row 8; 255, a negative number or anything else outside 0..7 is
    // row 0.
    return assignment >= 0 && assignment < map_count ? assignment + 1 : 0;
}

} // namespace

OutputMappingDialog::OutputMappingDialog(QWidget* parent)
    : OutputMappingDialog(MapDialogContext{setup_map_set()}, parent) {}

// The order matters: build makes the lists, the two fill steps give them rows, and only then can
// show_assignments select one.
OutputMappingDialog::OutputMappingDialog(MapDialogContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("OPMAPDIAL"));
    setWindowTitle(QStringLiteral("Output Port Mapping"));
    build();
    fill_ports();
    fill_map_lists();
    show_assignments();
}

// qApp outlives the dialog, so its focusChanged connection must be cut here along with those of
// the controls, or a late signal would use members already destroyed.
OutputMappingDialog::~OutputMappingDialog() {
    // The controls lose the focus and their rows while the base class destroys them.
    for (QObject* c : {static_cast<QObject*>(qApp), static_cast<QObject*>(ports_),
                       static_cast<QObject*>(channel_), static_cast<QObject*>(key_list_),
                       static_cast<QObject*>(program_list_)})
        c->disconnect(this);
}

int OutputMappingDialog::port() const {
    // Rows are added in port order, so the row is the port number, and an empty list gives -1.
    return ports_->currentRow();
}

int OutputMappingDialog::channel() const {
    return channel_value_;
}

void OutputMappingDialog::build() {
    ports_ = make_list(this, 100);
    channel_ = make_edit(this, 103, 2);
    key_list_ = make_list(this, key_list_id);
    program_list_ = make_list(this, program_list_id);

    auto* left = new QGridLayout;
    left->addWidget(make_label(this, QStringLiteral("Output &Port"), ports_), 0, 0, 1, 3);
    left->addWidget(ports_, 1, 0, 1, 3);
    // 113 is the up button; the down button sends 123 and so steps by -1.
    add_spin_field(left, 2, QStringLiteral("MIDI C&hannel"), channel_, 113,
                   [this](int id) { step_channel(id == 113 ? 1 : -1); });
    left->setColumnStretch(1, 1);

    auto* lists = new QGridLayout;
    lists->addWidget(make_label(this, QStringLiteral("&Keyboard Map"), key_list_), 0, 0);
    lists->addWidget(key_list_, 1, 0);
    lists->addWidget(make_label(this, QStringLiteral("Program &Change Map"), program_list_), 0, 1);
    lists->addWidget(program_list_, 1, 1);

    QPushButton* edit = make_button(this, 30, QStringLiteral("&Edit"));
    QPushButton* save = make_button(this, 40, QStringLiteral("&Save Map"));
    QPushButton* ok = make_button(this, 1, QStringLiteral("OK"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {edit, save, ok}) buttons->addWidget(b);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(lists, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(middle, 1);
    all->addLayout(buttons);

    connect(ports_, &QListWidget::currentRowChanged, this, [this] { show_assignments(); });
    connect(channel_, &QLineEdit::editingFinished, this, &OutputMappingDialog::channel_entered);
    connect(key_list_, &QListWidget::currentRowChanged, this,
            [this](int row) { map_chosen(key_list_id, row); });
    connect(program_list_, &QListWidget::currentRowChanged, this,
            [this](int row) { map_chosen(program_list_id, row); });
    // The list last clicked or entered is the one whose map Edit opens.
    connect(key_list_, &QListWidget::itemPressed, this, [this] { last_list_ = key_list_id; });
    connect(program_list_, &QListWidget::itemPressed, this,
            [this] { last_list_ = program_list_id; });
    // Catches a list entered with the keyboard, where no item is pressed. Moving the focus on to
    // Edit leaves last_list_ alone, so the button still knows which list was meant.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == key_list_) last_list_ = key_list_id;
        if (now == program_list_) last_list_ = program_list_id;
    });
    connect(edit, &QPushButton::clicked, this, &OutputMappingDialog::edit_map);
    connect(save, &QPushButton::clicked, this, &OutputMappingDialog::save_maps);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void OutputMappingDialog::fill_ports() {
    // Keeps the row count within 0..MIDIPLX_MAX_PORTS whatever the manager answers.
    const int count = std::clamp(int(INFOMIDI(MS_OUTPORTCOUNT)), 0, int(MIDIPLX_MAX_PORTS));
    for (int p = 0; p < count; ++p) {
        char name[16] = {};
        GETMIDIPORTNAME(name, int16_t(p), 0);
        // Ends the name inside the buffer even if all 16 bytes were filled.
        name[15] = 0;
        ports_->addItem(QStringLiteral("%1 Output %2").arg(QString::fromLatin1(name)).arg(p + 1));
    }
    fit_to_lines(ports_);
    channel_->setText(QString::number(channel_value_));
    showing_ = true;
    // The row change calls show_assignments while the map lists are still empty; the constructor
    // calls it again once they have rows.
    ports_->setCurrentRow(count > 0 ? 0 : -1);
    showing_ = false;
}

void OutputMappingDialog::fill_map_lists() {
    showing_ = true;
    // Read before clear() drops the selection. On the first fill both are -1, which becomes row 0
    // below.
    const int key_row = key_list_->currentRow(), program_row = program_list_->currentRow();
    key_list_->clear();
    program_list_->clear();
    key_list_->addItem(QStringLiteral("No Mapping"));
    program_list_->addItem(QStringLiteral("No Mapping"));
    for (const KeyMap& m : context_.maps.key_maps) key_list_->addItem(map_entry(m.name));
    for (const ProgramMap& m : context_.maps.program_maps)
        program_list_->addItem(map_entry(m.name));
    fit_to_lines(key_list_);
    fit_to_lines(program_list_);
    // Selecting the old row again keeps the assignment on screen after an edit; showing_ is still
    // set, so nothing is sent to the manager.
    key_list_->setCurrentRow(std::max(key_row, 0));
    program_list_->setCurrentRow(std::max(program_row, 0));
    showing_ = false;
}

void OutputMappingDialog::show_assignments() {
    const int p = port();
    showing_ = true;
    // Without a port the manager is not asked and "No Mapping" is shown. Otherwise channel 10 on
    // screen is asked for as 9, and an answer of 2 selects row 3.
    key_list_->setCurrentRow(p < 0 ? 0
                                   : row_of(GETKEYMAP(int16_t(p), int16_t(channel_value_ - 1))));
    program_list_->setCurrentRow(
        p < 0 ? 0 : row_of(GETPROGMAP(int16_t(p), int16_t(channel_value_ - 1))));
    showing_ = false;
}

void OutputMappingDialog::channel_entered() {
    const auto v = read_number(channel_->text(), 1, 16);
    if (!v) {
        // Opening the box can make the field emit editingFinished again; that second call then
        // finds the current channel and returns without another box.
        channel_->setText(QString::number(channel_value_)); // before the box takes the focus
        context_.stop(this, QStringLiteral(" MIDI Channel Must be between 1 and 16 "));
        return;
    }
    if (*v == channel_value_) return;
    channel_value_ = *v;
    show_assignments();
}

void OutputMappingDialog::step_channel(int delta) {
    // Steps from the last accepted channel, not from the text in the field. At 16, up writes "16"
    // again, and channel_entered returns because nothing changed.
    channel_->setText(stepped_number(QString::number(channel_value_), delta, 1, 16));
    channel_entered();
}

void OutputMappingDialog::map_chosen(int list, int row) {
    // Row -1 comes from a list being cleared and is no choice of the user's.
    if (showing_ || row < 0) return;
    // Set before the port is checked, so Edit opens the right list's map even when there are no
    // output ports.
    last_list_ = list;
    const int p = port();
    if (p < 0) return;
    const auto channel = int16_t(channel_value_ - 1);
    // Row 3 sends map 2, and row 0, "No Mapping", sends -1.
    if (list == key_list_id)
        SETKEYMAP(int16_t(p), channel, int16_t(row - 1));
    else
        SETPROGMAP(int16_t(p), channel, int16_t(row - 1));
}

void OutputMappingDialog::edit_map() {
    QListWidget* list = last_list_ == key_list_id ? key_list_ : program_list_;
    // The selected row decides the map: row 1 opens map 0, and both row 0 and no selection end up
    // below zero.
    const int map = list->currentRow() - 1;
    if (map < 0) {
        QApplication::beep(); // "No Mapping" has nothing to edit
        return;
    }
    if (last_list_ == key_list_id)
        KeyMapDialog(context_, map, this).exec();
    else
        ProgramMapDialog(context_, map, this).exec();
    // The refill reads the names from the same MapSet the editor worked on, and the selected rows
    // survive it.
    fill_map_lists(); // the map may have a new name
}

void OutputMappingDialog::save_maps() {
    std::string message;
    // Writes the maps only, as a MapSet holds no port or channel assignments. Success is silent; a
    // failure shows the message and leaves the dialog open for another try.
    if (!write_map_set(context_.maps, message))
        context_.stop(this, QString::fromStdString(message));
}

} // namespace virella::setup
