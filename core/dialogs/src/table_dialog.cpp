// Building the dialog from its descriptor, loading the variables and the initial focus.
#include "dialogs/table_dialog.h"

#include "spinctl/incbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cstring>

namespace virella {

// The whole text must be one integer with optional sign and surrounding blanks: " +12 " gives 12,
// while an empty field or 1.5 gives no value. Nine digits at most keep the result within a 32-bit
// long.
std::optional<long> read_integer(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d{1,9}\\s*$"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    return text.trimmed().toLong();
}

// Copies the entries out of far memory into controls_, then builds the widgets from them. Entries
// changed in the table later do not reach an open dialog, though the variables behind them are
// shared.
TableDialog::TableDialog(const DialogDescriptor& d, const FarMemory& memory,
                         MessagePresenter& presenter, const DialogLook* look, QWidget* parent)
    : QDialog(parent), memory_(memory), presenter_(presenter) {
    if (const char* name = memory.string_at(d.template_name))
        setObjectName(QString::fromLatin1(name));
    // A negative count becomes 0 before it is multiplied into a byte size. If the entry array does
    // not lie wholly within its block, the dialog gets no controls.
    const uint32_t count = d.count > 0 ? uint32_t(d.count) : 0;
    if (const auto* entries =
            static_cast<const DialogEntry*>(memory.resolve(d.entries, count * sizeof(DialogEntry))))
        for (uint32_t i = 0; i < count; ++i) controls_.push_back(Control{entries[i], nullptr});
    const DialogLook bare;
    build(look ? *look : bare);
    focus_connection_ =
        connect(qApp, &QApplication::focusChanged, this, &TableDialog::focus_changed);
}

// By the time the base class destroys the child widgets, controls_ is already gone, and
// focus_changed would search it.
TableDialog::~TableDialog() {
    // The controls lose the focus while the base class destroys them.
    disconnect(focus_connection_);
}

QWidget* TableDialog::control(int16_t id) const {
    for (const Control& c : controls_)
        if (c.entry.id == id) return c.widget;
    return nullptr;
}

static QString object_name(const char* word, int id) {
    return QStringLiteral("%1 %2").arg(QLatin1String(word)).arg(id);
}

// Creates the widget for an entry's kind and wires its signals, without placing it or giving it a
// value. Kinds not matched earlier, which are text, number and list fields, end up as line edits.
QWidget* TableDialog::make_control(const DialogEntry& e, const DialogLook& look) {
    const std::string* caption = look.caption(e.id);
    const QString text = caption ? QString::fromStdString(*caption) : QString();
    // Copied out so the lambdas can capture the id by value and do not depend on the entry.
    const int id = e.id;
    if (e.kind == kind_radio || e.kind == kind_check) {
        QAbstractButton* b = nullptr;
        if (e.kind == kind_radio) {
            auto* r = new QRadioButton(text, this);
            r->setAutoExclusive(false); // the table decides what a click unchecks
            r->setObjectName(object_name("radio", id));
            b = r;
        } else {
            b = new QCheckBox(text, this);
            b->setObjectName(object_name("check", id));
        }
        // clicked comes from the user, not from setChecked, so loading a value does not run a
        // command.
        connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
        return b;
    }
    if (is_spin_kind(e.kind)) {
        auto* b = new spinctl::IncButton(
            id, e.kind == kind_spin_up ? spinctl::IB_UP : spinctl::IB_DOWN, this);
        connect(b, &spinctl::IncButton::command, this, &TableDialog::command);
        return b;
    }
    if (is_combo_kind(e.kind)) {
        auto* c = new QComboBox(this);
        c->setObjectName(object_name("combo", id));
        if (e.kind != kind_select) {
            c->setEditable(true);
            // Keeps Enter in the field from adding the typed text to the list.
            c->setInsertPolicy(QComboBox::NoInsert);
            if (e.text_limit > 0) c->lineEdit()->setMaxLength(e.text_limit);
            // Typing into a combo ends its learning of a controller.
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { learn_target_ = 0; });
        }
        return c;
    }
    auto* edit = new QLineEdit(this);
    edit->setObjectName(object_name("edit", id));
    // A limit of 0 leaves the length open. For a number field with a limit of 2, the width below
    // is three digits plus 16 pixels.
    if (e.text_limit > 0) edit->setMaxLength(e.text_limit);
    // Number fields are as wide as the digits they take.
    if (is_numeric_kind(e.kind) && e.text_limit > 0)
        edit->setFixedWidth(
            edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (e.text_limit + 1) + 16);
    return edit;
}

// Lays the controls out in table order with a little running state: rows is the column being
// filled, row the open line, spins the open pair of spin buttons and group the open box. For the
// meter dialog, the beats label and field open a row, the spin pair stacks beside them, and the
// first unit button opens a box whose other buttons join its row.
void TableDialog::build(const DialogLook& look) {
    setWindowTitle(QString::fromStdString(look.title));
    auto* top = new QVBoxLayout(this);
    QVBoxLayout* rows = top;
    QHBoxLayout* row = nullptr;
    QVBoxLayout* spins = nullptr;
    const DialogLook::Group* group = nullptr;
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        c.widget = make_control(c.entry, look);
        // Only one group is open at a time, so groups cannot nest. An entry opens one when its id
        // is the group's first, which is why a group's entries must be adjacent in the table.
        if (!group) {
            for (const DialogLook::Group& g : look.groups) {
                if (g.first_id != c.entry.id) continue;
                auto* box = new QGroupBox(QString::fromStdString(g.title), this);
                top->addWidget(box);
                rows = new QVBoxLayout(box);
                group = &g;
                // Forces the first control to start a new row inside the box.
                row = nullptr;
            }
        }
        // A spin button with no row open is placed like any other control.
        if (is_spin_kind(c.entry.kind) && row) {
            // Spin buttons stand stacked beside their field.
            if (c.entry.kind == kind_spin_up || !spins) {
                spins = new QVBoxLayout;
                spins->setSpacing(0);
                row->addLayout(spins);
            }
            c.widget->setFixedSize(16, 11);
            spins->addWidget(c.widget);
        } else {
            // A joined id continues the open row; any other closes it with a stretch, which keeps
            // its controls to the left, and starts a new one.
            if (!row || !look.joins_row(c.entry.id)) {
                if (row) row->addStretch();
                row = new QHBoxLayout;
                rows->addLayout(row);
            }
            const std::string* caption = look.caption(c.entry.id);
            // Radio buttons and check boxes show their caption themselves. Other kinds get a label
            // whose buddy link lets the & shortcut move the focus to the control.
            if (caption && c.entry.kind != kind_radio && c.entry.kind != kind_check) {
                auto* label = new QLabel(QString::fromStdString(*caption), this);
                label->setBuddy(c.widget);
                row->addWidget(label);
            }
            row->addWidget(c.widget);
            spins = nullptr;
        }
        // Closing the group returns to the outer column and drops the row, so a following control
        // cannot join a row inside the box.
        if (group && group->last_id == c.entry.id) {
            if (row) row->addStretch();
            group = nullptr;
            rows = top;
            row = nullptr;
        }
    }
    if (row) row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const DialogLook::Button& b : look.buttons) {
        auto* button = new QPushButton(QString::fromStdString(b.text), this);
        button->setObjectName(object_name("button", b.id));
        button->setAutoDefault(false);
        button->setDefault(b.id == command_ok);
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
        buttons->addWidget(button);
    }
    top->addLayout(buttons);
    for (const Control& c : controls_) {
        load(c);
        // A disabled control still shows its variable's value.
        if (c.entry.enabled == 0) c.widget->setEnabled(false);
    }
}

// Null if the address does not resolve. load() asks for it before looking at the kind, and text
// kinds leave the result unused.
int16_t* TableDialog::int_variable(const Control& c) const {
    return memory_.at<int16_t>(c.entry.variable);
}

char* TableDialog::text_variable(const Control& c) const {
    const int16_t limit = c.entry.text_limit; // a packed field: read, not referred to
    // Same size as DialogTable maps for a buffer: the limit plus a terminator. A buffer mapped
    // smaller than that gives null.
    const uint32_t size = uint32_t(std::max<int16_t>(0, limit)) + 1;
    return static_cast<char*>(memory_.resolve(c.entry.variable, size));
}

const char* TableDialog::string_of(const Control& c, int index) const {
    if (index < 0 || index > c.entry.maximum) return nullptr;
    return table_string(memory_, c.entry.strings, index);
}

QLineEdit* TableDialog::line_edit(const Control& c) const {
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) return edit;
    // A kind_select combo is not editable and has no line edit, so the result is null for it as
    // well as for buttons.
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) return combo->lineEdit();
    return nullptr;
}

QString TableDialog::field_text(const Control& c) const {
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) return combo->currentText();
    if (QLineEdit* edit = line_edit(c)) return edit->text();
    return {};
}

void TableDialog::set_field_text(const Control& c, const QString& text) {
    if (QLineEdit* edit = line_edit(c)) edit->setText(text);
}

// Copies an entry's variable into its control. A variable that does not resolve leaves the control
// as it was created.
void TableDialog::load(const Control& c) {
    const DialogEntry& e = c.entry;
    const int16_t* value = int_variable(c);
    if (is_numeric_kind(e.kind)) {
        if (value) set_field_text(c, QString::number(*value));
    } else if (e.kind == kind_radio || e.kind == kind_check) {
        auto* b = static_cast<QAbstractButton*>(c.widget);
        // A radio button is checked when its id's offset from the group's first id equals the
        // variable: in the export dialog, 0 checks the button with id_selected.
        if (value) b->setChecked(e.kind == kind_radio ? e.id - e.minimum == *value : *value != 0);
    } else if (is_list_kind(e.kind)) {
        if (value)
            if (const char* s = string_of(c, *value)) set_field_text(c, QString::fromLatin1(s));
    } else if (is_combo_kind(e.kind)) {
        auto* combo = static_cast<QComboBox*>(c.widget);
        for (int i = 0; i <= e.maximum; ++i)
            if (const char* s = string_of(c, i)) combo->addItem(QString::fromLatin1(s));
        if (e.kind == kind_select) {
            // Qt makes the first item added current by itself, so an invalid index has to be set
            // to -1 to show no choice.
            combo->setCurrentIndex(value && *value >= 0 && *value < combo->count() ? *value : -1);
        } else if (const char* text = text_variable(c)) {
            // Set after the items, since adding them can change the edit text.
            combo->setEditText(QString::fromLatin1(text, int(strnlen(text, e.text_limit))));
        }
    } else if (e.kind == kind_text) {
        if (const char* text = text_variable(c))
            set_field_text(c, QString::fromLatin1(text, int(strnlen(text, e.text_limit))));
    }
}

void TableDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is placed on the first showing only; hiding and showing the dialog again leaves it
    // alone.
    if (initialised_) return;
    initialised_ = true;
    // Cleared before the focus is set, because gaining the focus may choose a new target.
    learn_target_ = 0;
    set_initial_focus();
}

// The first entry decides. A radio group gives the focus to its checked button, and a text or
// number field also gets its contents selected so that typing replaces them. For a first entry of
// kind_list or a spin kind, nothing is set here.
void TableDialog::set_initial_focus() {
    if (controls_.empty()) return;
    const Control& first = controls_.front();
    const uint8_t k = first.entry.kind;
    if (k == kind_radio) {
        for (const Control& c : controls_) {
            // Ids beyond the first group's last belong to other controls, so the search ends
            // there.
            if (c.entry.id > first.entry.maximum) break;
            if (c.entry.kind == kind_radio &&
                static_cast<QAbstractButton*>(c.widget)->isChecked()) {
                c.widget->setFocus();
                break;
            }
        }
    } else if (k == kind_check || is_combo_kind(k)) {
        first.widget->setFocus();
    } else if (k == kind_text || is_numeric_kind(k) || k == kind_list_note) {
        if (QLineEdit* edit = line_edit(first)) edit->selectAll();
        first.widget->setFocus();
    }
}

// Climbs from the widget through its parents, so a child inside a combo counts as the combo. A
// null widget, or one outside the dialog's controls, gives null.
const TableDialog::Control* TableDialog::owner_of(QWidget* w) const {
    for (; w && w != this; w = w->parentWidget())
        for (const Control& c : controls_)
            if (c.widget == w) return &c;
    return nullptr;
}

// Keeps learn_target_ at the entry that is to learn. Leaving a combo makes it the target, even if
// typing had cleared that, so it survives a move to a button; leaving a plain field clears it. The
// gaining side runs last and so wins when the focus moves from one field to another.
void TableDialog::focus_changed(QWidget* old_widget, QWidget* now) {
    // Losing the focus first, then gaining it, as the controls tell their dialog.
    if (const Control* c = owner_of(old_widget)) {
        if (is_combo_kind(c->entry.kind))
            learn_target_ = c->entry.id;
        else if (qobject_cast<QLineEdit*>(c->widget))
            learn_target_ = 0;
    }
    if (const Control* c = owner_of(now))
        if (is_combo_kind(c->entry.kind) || qobject_cast<QLineEdit*>(c->widget))
            learn_target_ = c->entry.id;
}

// Takes a fresh descriptor for each run, so entries added since the last one are included, and
// blocks until the dialog closes. The result is the dialog's own result code.
int run_table_dialog(DialogTable& table, MessagePresenter& presenter, QWidget* parent) {
    TableDialog dialog(table.descriptor(), table.memory(), presenter, &table.look(), parent);
    return dialog.exec();
}

} // namespace virella
