// The program-map editor.
#include "setup_maps/program_map_dialog.h"

#include "controls.h"
#include "midiplx/midiplx.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

namespace virella::setup {

using namespace map_controls;

// Builds one list row with fixed widths, so the columns line up: the number in three places, the
// name padded or cut to 15, then the destination. Program 5 named Piano with destination 12 has "
// 5", Piano plus ten blanks and " 12" between its tabs, 23 characters that fit well inside the
// buffer.
QString ProgramMapDialog::line(int program, const MapProgram& e) {
    char text[48];
    std::snprintf(text, sizeof text, "%3d\t%-15.15s\t%3d", program, e.name.c_str(), e.program);
    return QString::fromLatin1(text);
}

// The map number is clamped because it indexes program_maps everywhere else in the class. The rows
// go in before the signal is connected, so that selecting row 0 at the end is what first fills the
// fields, through show_program().
ProgramMapDialog::ProgramMapDialog(MapDialogContext context, int map, QWidget* parent)
    : QDialog(parent), context_(context), map_(std::clamp(map, 0, map_count - 1)) {
    setObjectName(QStringLiteral("PCMAPDIAL"));
    setWindowTitle(QStringLiteral("Program Change Map Edit"));
    build();
    const ProgramMap& m = context_.maps.program_maps[map_];
    map_name_->setText(QString::fromLatin1(m.name.c_str()));
    for (int p = 0; p < map_entries; ++p) programs_->addItem(line(p, m.programs[p]));
    connect(programs_, &QListWidget::currentRowChanged, this, &ProgramMapDialog::show_program);
    programs_->setCurrentRow(0);
}

ProgramMapDialog::~ProgramMapDialog() {
    programs_->disconnect(this); // the list loses its rows while the base class destroys it
}

void ProgramMapDialog::build() {
    map_name_ = make_edit(this, 150, int(map_name_length));
    programs_ = make_list(this, 100);
    // The field widths of line() plus four more, 25 in all; a change to the format there has to be
    // matched here.
    show_in_columns(programs_, 3 + 15 + 3 + 2 * 2);
    program_name_ = make_edit(this, 102, int(program_name_length));
    dest_ = make_edit(this, 103, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(make_label(this, QStringLiteral("&Map Name:"), map_name_));
    top->addWidget(map_name_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(make_label(this, QStringLiteral("Program &Name"), program_name_), 0, 0);
    fields->addWidget(program_name_, 0, 1, 1, 2);
    add_spin_field(fields, 1, QStringLiteral("&Dest"), dest_, 113, [this](int id) { step(id); });
    fields->setRowStretch(2, 1);

    QPushButton* set = make_button(this, 10, QStringLiteral("&Set"));
    // As the default button, Set answers Enter in an edit, which stores the current row and leaves
    // the dialog open.
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, &ProgramMapDialog::apply);
    QPushButton* ok = make_button(this, 1, QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(ok);
    fields->addLayout(buttons, 3, 0, 1, 3);

    auto* middle = new QHBoxLayout;
    middle->addWidget(programs_, 1);
    middle->addLayout(fields);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
}

// Runs on each change of row and overwrites both fields, so text typed but not yet applied is
// dropped. The row is -1 when the list has no current one.
void ProgramMapDialog::show_program(int program) {
    if (program < 0) return;
    const MapProgram& e = context_.maps.program_maps[map_].programs[program];
    program_name_->setText(QString::fromLatin1(e.name.c_str()));
    dest_->setText(QString::number(e.program));
}

// Stores the map name first, so that name is kept even when the destination is refused and false
// is returned. With no row selected there is nothing else to check.
bool ProgramMapDialog::apply() {
    ProgramMap& m = context_.maps.program_maps[map_];
    m.name = map_name_->text().toLatin1().toStdString();
    const int program = programs_->currentRow();
    if (program < 0) return true;
    const auto dest = read_number(dest_->text(), 0, 127);
    if (!dest) {
        context_.stop(this, QStringLiteral(" Program Change Must be between 0 and 127 "));
        // Restores the program name as well as the number in the fields.
        show_program(program); // the program keeps what it had
        dest_->setFocus();
        dest_->selectAll();
        return false;
    }
    MapProgram& e = m.programs[program];
    e.name = program_name_->text().toLatin1().toStdString();
    e.program = uint8_t(*dest);
    programs_->item(program)->setText(line(program, e));
    // Only numbers go to the manager; the names are stored in the context's maps alone.
    SETPROGMAPDATA(int16_t(map_), int16_t(program), int16_t(e.program));
    return true;
}

void ProgramMapDialog::step(int id) {
    if (id == 113 || id == 123)
        dest_->setText(stepped_number(dest_->text(), id == 113 ? 1 : -1, 0, 127));
}

// Both accept and reject end here. On OK a refused destination returns early and keeps the dialog
// open; any other result closes without applying, though rows already stored with Set stay
// changed.
void ProgramMapDialog::done(int result) {
    if (result == QDialog::Accepted && !apply()) return;
    QDialog::done(result);
}

} // namespace virella::setup
