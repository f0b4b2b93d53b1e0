/*
 * Shows six error counts beside their labels, reading them from an object that belongs to someone
 * else and must outlive the window. Nothing here watches that object, so whoever changes the
 * counts has to call refresh().
 */
#include "error_window.h"

#include "controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace virella::setup {

ErrorWindow::ErrorWindow(ErrorCounts& counts, QWidget* parent) : QDialog(parent), counts_(counts) {
    setObjectName(QStringLiteral("ErrorDial"));
    setWindowTitle(QStringLiteral("Error Count"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(error_labels[i]), this), i, 0);
        values_[size_t(i)] = make_static(this, 100 + i, QString());
        values_[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Reserves six digits, so the window doesn't shift as counts grow.
        values_[size_t(i)]->setMinimumWidth(
            values_[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
        grid->addWidget(values_[size_t(i)], i, 1);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    QPushButton* clear = make_button(this, 10, QStringLiteral("&Clear"));
    QPushButton* ok = make_button(this, 1, QStringLiteral("&OK"));
    ok->setDefault(true);
    connect(clear, &QPushButton::clicked, this, [this] {
        // The counts are reset before the signal goes out, so its receivers already find them
        // cleared.
        counts_.clear();
        refresh();
        emit cleared();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    row->addStretch();
    row->addWidget(clear);
    row->addWidget(ok);
    layout->addLayout(row);
    refresh();
}

void ErrorWindow::refresh() {
    // Rows count from 0 but the counters from 1: row 0 shows value(1) and row 5 shows value(6).
    for (int i = 0; i < 6; ++i) values_[size_t(i)]->setText(QString::number(counts_.value(i + 1)));
}

} // namespace virella::setup
