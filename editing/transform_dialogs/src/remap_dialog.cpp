/*
 * Builds the controller remap dialog from two groups of the same shape and turns what they show
 * into a RemapChoice, then into the operation's parameters. make_group fills a Group with pointers
 * to its widgets, and the later queries read the widgets themselves, so no second copy of the
 * state has to be kept in step. Clicking or focusing a list checks its group's controller button.
 * OK passes through accept, which closes the dialog only when both groups are complete.
 */
#include "transform_dialogs/remap_dialog.h"

#include "editing/controller_names.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace virella {

using editing::RemapKind;

RemapDialog::RemapDialog(const RemapChoice& kept, std::function<void()> beep, QWidget* parent)
    : QDialog(parent), beep_(std::move(beep)) {
    setObjectName("REMAP");
    setWindowTitle("Controller Remap");
    auto* top = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // The two groups underline different letters (C, A, P and O, E, I), so each of the six radio
    // buttons has its own Alt key.
    static const char* const source_names[3] = {"&Controller", "&After touch", "&Pitch Bend"};
    static const char* const destination_names[3] = {"C&ontroller", "Aft&er touch", "P&itch Bend"};
    groups->addWidget(make_group(source_, "Source", id_source, id_source_list, kept.source,
                                 kept.source_controller, source_names));
    groups->addWidget(make_group(destination_, "Destination", id_destination, id_destination_list,
                                 kept.destination, kept.destination_controller, destination_names));
    top->addLayout(groups);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (auto [id, text] : {std::pair{1, "OK"}, std::pair{2, "Cancel"}}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button %1").arg(id));
        // Without this, a focused Cancel button would become the default and take the Enter key
        // from OK.
        b->setAutoDefault(false);
        b->setDefault(id == 1);
        // accept is virtual, so the pointer to QDialog::accept still ends in RemapDialog::accept
        // and its check for missing selections.
        connect(b, &QPushButton::clicked, this, id == 1 ? &QDialog::accept : &QDialog::reject);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
}

QWidget* RemapDialog::make_group(Group& g, const QString& title, int first_id, int list_id,
                                 RemapKind kind, int controller, const char* const names[3]) {
    auto* box = new QGroupBox(title, this);
    auto* rows = new QVBoxLayout(box);
    auto* exclusive = new QButtonGroup(box);
    for (int i = 0; i < 3; ++i) {
        g.kinds[i] = new QRadioButton(names[i], box);
        g.kinds[i]->setObjectName(QStringLiteral("radio %1").arg(first_id + i));
        // The button's position is the numeric value of its RemapKind, the same mapping kind_of
        // uses to read it back.
        g.kinds[i]->setChecked(int(kind) == i);
        exclusive->addButton(g.kinds[i], i);
    }
    // Radio buttons as wide as their text, so that a click beside the text is no click.
    rows->addWidget(g.kinds[0], 0, Qt::AlignLeft);
    g.list = new QListWidget(box);
    g.list->setObjectName(QStringLiteral("listbox %1").arg(list_id));
    for (int c = 0; c < kListedControllers; ++c)
        g.list->addItem(QString::fromStdString(editing::controller_name(c)));
    // A kept number outside 0..119, such as the -1 of a list without a selection, leaves the list
    // with nothing chosen, so OK is refused until the user picks a controller or another kind.
    if (controller >= 0 && controller < kListedControllers)
        g.list->setCurrentRow(controller);
    else
        g.list->setCurrentRow(-1);
    // Wide enough for the longest name, a dozen lines high.
    g.list->setMinimumWidth(g.list->sizeHintForColumn(0) + 32);
    g.list->setMinimumHeight(g.list->sizeHintForRow(0) * 12);
    g.list->installEventFilter(this);
    // The lambda copies the button's pointer rather than a reference to g. A press is handled
    // apart from focus because a list that already has the focus gets no new FocusIn when it is
    // clicked.
    QRadioButton* controller_button = g.kinds[0];
    connect(g.list, &QListWidget::itemPressed, this,
            [controller_button] { controller_button->setChecked(true); });
    rows->addWidget(g.list);
    rows->addWidget(g.kinds[1], 0, Qt::AlignLeft);
    rows->addWidget(g.kinds[2], 0, Qt::AlignLeft);
    return box;
}

// Covers lists reached by keyboard as well as by mouse. The event is passed on afterwards, so the
// list still handles its own focus.
bool RemapDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == source_.list) source_.kinds[0]->setChecked(true);
        if (watched == destination_.list) destination_.kinds[0]->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

RemapKind RemapDialog::kind_of(const Group& g) {
    for (int i = 0; i < 3; ++i)
        if (g.kinds[i]->isChecked()) return RemapKind(i);
    return RemapKind::controller;
}

// Only the controller kind needs a selection; after touch and pitch bend are complete with an
// empty list.
bool RemapDialog::complete(const Group& g) {
    return kind_of(g) != RemapKind::controller || !g.list->selectedItems().isEmpty();
}

RemapChoice RemapDialog::choice() const {
    // A list can have a current row with nothing selected, so the selection is tested before the
    // row is trusted as a choice.
    auto row = [](const Group& g) {
        return g.list->selectedItems().isEmpty() ? -1 : g.list->currentRow();
    };
    return RemapChoice{kind_of(source_), row(source_), kind_of(destination_), row(destination_)};
}

editing::RemapParams RemapDialog::params(const RemapChoice& c) {
    editing::RemapParams p;
    p.source = c.source;
    // The -1 of an empty selection would become 255 in a uint8_t, so it is replaced by 0. In a
    // complete choice this happens only for a kind that needs no controller.
    p.source_controller = uint8_t(c.source_controller < 0 ? 0 : c.source_controller);
    p.destination = c.destination;
    p.destination_controller = uint8_t(c.destination_controller < 0 ? 0 : c.destination_controller);
    return p;
}

void RemapDialog::accept() {
    if (!complete(source_) || !complete(destination_)) {
        if (beep_) beep_();
        return;
    }
    QDialog::accept();
}

} // namespace virella
