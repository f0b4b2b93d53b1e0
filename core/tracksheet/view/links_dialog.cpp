/*
 * Lets the user edit a copy of a track's link list, which the caller reads back through list()
 * after the dialog is accepted. Insert and Delete change list_ first, then refill() rebuilds the
 * shown lines from it, so the list widget is a view of list_ plus the selected row. Scrolling or
 * moving the selection renumbers the ten position labels. OK goes through accept(), which can keep
 * the dialog open.
 */
#include "links_dialog.h"

#include "dialogs/message_presenter.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace virella {

LinksDialog::LinksDialog(const LinksList& list, MessagePresenter& presenter, QWidget* parent)
    : QDialog(parent), list_(list), presenter_(presenter) {
    setObjectName("LINKS");
    setWindowTitle("Links");
    auto* grid = new QGridLayout(this);
    auto* numbers = new QVBoxLayout;
    for (int i = 0; i < 10; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("position %1").arg(i));
        numbers->addWidget(l);
        positions_.push_back(l);
    }
    grid->addLayout(numbers, 0, 0, 4, 1);
    lines_ = new QListWidget(this);
    lines_->setObjectName("list 101");
    grid->addWidget(lines_, 0, 1, 4, 1);
    field_ = new QLineEdit(this);
    field_->setObjectName("edit 102");
    field_->setMaxLength(2);
    grid->addWidget(new QLabel("&Track:", this), 0, 2);
    grid->addWidget(field_, 0, 3);
    auto button = [&](const char* text, const char* name, int row) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Buttons in a dialog are auto-default otherwise, and Enter could press Insert or Delete;
        // with this off, Enter goes to OK, the default button.
        b->setAutoDefault(false);
        grid->addWidget(b, row, 2, 1, 2);
        return b;
    };
    connect(button("&Insert", "button 103", 1), &QPushButton::clicked, this,
            &LinksDialog::insert_clicked);
    connect(button("&Delete", "button 104", 2), &QPushButton::clicked, this,
            &LinksDialog::delete_clicked);
    auto* ok = button("OK", "button 1", 3);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &LinksDialog::accept);
    connect(button("Cancel", "button 2", 4), &QPushButton::clicked, this, &QDialog::reject);
    connect(lines_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LinksDialog::update_positions);
    connect(lines_, &QListWidget::currentRowChanged, this, &LinksDialog::update_positions);
    // Runs last because it needs the list and all ten labels in place.
    refill(0);
}

void LinksDialog::refill(int select) {
    lines_->clear();
    for (int n : list_.lines()) lines_->addItem(QString::number(n));
    lines_->setCurrentRow(std::clamp(select, 0, lines_->count() - 1));
    update_positions();
}

// Takes the scroll bar's value as the index of the first visible line: a value of 3 numbers the
// labels 4 to 13.
void LinksDialog::update_positions() {
    const int first = lines_->verticalScrollBar()->value();
    for (int i = 0; i < 10; ++i) positions_[size_t(i)]->setText(QString::number(first + i + 1));
}

void LinksDialog::beep() {
    ++beeps_;
    QApplication::beep();
}

// Empty or non-numeric text fails toInt() and beeps, as does a number list_ refuses; list and
// field then stay as they were. With no row selected, the position passed is the end of the list.
void LinksDialog::insert_clicked() {
    bool ok = false;
    const int n = field_->text().trimmed().toInt(&ok);
    const int at = lines_->currentRow() < 0 ? int(list_.lines().size()) : lines_->currentRow();
    if (!ok || !list_.insert(at, n)) {
        beep();
        return;
    }
    // Selecting the line below lets a run of inserts keep its typed order: after one at row 2, the
    // next goes in at row 3.
    refill(at + 1);
    field_->setFocus();
    field_->selectAll();
}

void LinksDialog::delete_clicked() {
    const int at = lines_->currentRow();
    if (!list_.remove(at)) {
        beep();
        return;
    }
    refill(at);
}

// Returning without calling the base class keeps the dialog open, so the user can correct the
// list.
void LinksDialog::accept() {
    if (list_.first_is_zero()) {
        presenter_.show(this, "Zero not allowed in first position. Please specify a track.",
                        kMessageTitle, MessageButtons::ok, MessageIcon::none);
        return;
    }
    QDialog::accept();
}

} // namespace virella
