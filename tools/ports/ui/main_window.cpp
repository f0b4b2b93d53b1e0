/*
 * Shows the session's driver table as two lists, offered and installed, and runs installs and
 * removals on the selected entry. Buttons, double clicks and the Return key all lead to the same
 * two methods. Each of them looks up the entry, asks its questions through the PortsUi, changes
 * the session through the install functions, and then rebuilds both lists from the table. Which
 * button is enabled follows the keyboard focus, tracked by an event filter on the lists.
 */
#include "main_window.h"

#include "setup_port_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace pxports {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QListWidget* list_control(int id) {
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("list %1").arg(id));
    // Rows are sorted by text, so a row number says nothing about the entry's place in the table;
    // selected() therefore goes by name.
    list->setSortingEnabled(true);
    return list;
}

QPushButton* button_control(int id, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("button %1").arg(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

MainWindow::MainWindow(Session& session, PortsUi& ui, QWidget* parent)
    : QWidget(parent), session_(session), ui_(ui) {
    setObjectName(QStringLiteral("InstallPorts"));
    setWindowTitle(QStringLiteral("MIDI Plexor Port Installer"));
    offered_ = list_control(4);
    installed_ = list_control(5);
    auto* offered_label = new QLabel(QStringLiteral("Port Driver &List"));
    offered_label->setBuddy(offered_);
    auto* installed_label = new QLabel(QStringLiteral("Installed &Port Drivers"));
    installed_label->setBuddy(installed_);
    install_button_ = button_control(1, QStringLiteral("&Install Port"));
    auto* exit_button = button_control(2, QStringLiteral("E&xit"));
    delete_button_ = button_control(3, QStringLiteral("&Delete Port"));
    // Matches the state the event filter sets when the offered list has the focus, which is where
    // fill_lists puts it.
    delete_button_->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(offered_label, 0, 0);
    grid->addWidget(installed_label, 0, 1);
    grid->addWidget(offered_, 1, 0);
    grid->addWidget(installed_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(install_button_);
    buttons->addWidget(delete_button_);
    buttons->addStretch();
    buttons->addWidget(exit_button);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(install_button_, &QPushButton::clicked, this, &MainWindow::install);
    connect(delete_button_, &QPushButton::clicked, this, &MainWindow::remove);
    connect(exit_button, &QPushButton::clicked, this, &QWidget::close);
    connect(offered_, &QListWidget::itemDoubleClicked, this, &MainWindow::install);
    connect(installed_, &QListWidget::itemDoubleClicked, this, &MainWindow::remove);
    // Both lists report to eventFilter, which tells them apart only by comparing with offered_; a
    // third watched widget would be treated as the installed list.
    offered_->installEventFilter(this);
    installed_->installEventFilter(this);
    resize(480, 300);
}

// The constructor leaves the lists empty; showing the window is what first fills them.
void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fill_lists();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The list with the focus is the one the buttons act on.
        const bool offered = watched == offered_;
        (offered ? installed_ : offered_)->clearSelection();
        install_button_->setEnabled(offered);
        delete_button_->setEnabled(!offered);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == offered_)
                install();
            else
                remove();
            // The key is consumed here, so the list does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds both lists from the table, which drops any selection. Painting is held back until the
// new rows are in. Focus ends on the offered list, so a caller wanting it elsewhere must move it
// after this call.
void MainWindow::fill_lists() {
    offered_->setUpdatesEnabled(false);
    installed_->setUpdatesEnabled(false);
    offered_->clear();
    installed_->clear();
    for (const DriverEntry& e : session_.table.entries)
        if (!e.key.empty()) (e.installed ? installed_ : offered_)->addItem(q(e.name));
    offered_->setUpdatesEnabled(true);
    installed_->setUpdatesEnabled(true);
    offered_->setFocus();
}

// Finds the table entry behind the selected row, or null when nothing is selected. A row holds
// only the display name, so the entry is found by name and then fetched by its key.
DriverEntry* MainWindow::selected(QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    if (items.isEmpty()) return nullptr;
    const DriverEntry* e = session_.table.by_name(items.first()->text().toStdString());
    return e ? session_.table.by_key(e->key) : nullptr;
}

void MainWindow::install() {
    DriverEntry* entry = selected(offered_);
    if (!entry) {
        ui_.error("No Ports are Selected!");
        return;
    }
    // An interrupt of 999 skips the dialog and installs with the numbers already in the entry. The
    // result can be ignored because install_driver reports failures itself and the lists are
    // rebuilt either way.
    if (entry->values.interrupt == no_setup) {
        install_driver(session_, *entry, entry->values, ui_);
    } else {
        // Quitting the folder question keeps the dialog open; a failure has been reported.
        SetupPortDialog dialog(
            *entry,
            [&](const PortValues& values) {
                return install_driver(session_, *entry, values, ui_) != InstallResult::abandoned;
            },
            this);
        dialog.exec();
    }
    fill_lists();
    if (offered_->count() == 0) installed_->setFocus();
}

void MainWindow::remove() {
    DriverEntry* entry = selected(installed_);
    if (!entry) {
        ui_.error("No Ports are Selected to Remove!");
        return;
    }
    if (!ui_.ask("Are you sure you want to remove this port.")) return;
    std::string why;
    if (!remove_line(session_, entry->key, why))
        ui_.error(why);
    else if (ui_.ask("Do you want to delete the Driver File?") &&
             !delete_driver_file(session_, entry->key, why))
        ui_.error(why);
    fill_lists();
    // fill_lists has moved the focus to the offered list; bring it back so that several drivers
    // can be removed in a row.
    if (installed_->count() > 0) installed_->setFocus();
}

} // namespace pxports
