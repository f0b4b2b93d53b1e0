/*
 * Shows a driver's three numbers for editing and hands them on once they pass check_setup_texts.
 * The fields start from the entry's own values. Accepting first checks the texts, then calls the
 * function given by the caller, which does the actual work and decides whether the dialog may
 * close. The entry itself is read only while the dialog is being built and is not changed here.
 */
#include "setup_port_dialog.h"

#include "messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pxports {

namespace {

QLabel* text_control(int id, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("text %1").arg(id));
    label->setWordWrap(true);
    return label;
}

QLineEdit* edit_control(int id, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("edit %1").arg(id));
    // Longer than any number the check accepts, which leaves room for a sign and surrounding
    // blanks.
    edit->setMaxLength(19);
    return edit;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SetupPortDialog::SetupPortDialog(const DriverEntry& entry,
                                 std::function<bool(const PortValues&)> accept_values,
                                 QWidget* parent)
    : QDialog(parent), accept_values_(std::move(accept_values)) {
    setObjectName(QStringLiteral("SetupPort"));
    setWindowTitle(QStringLiteral("Setup Port"));
    const PortValues& v = entry.values;
    interrupt_ = edit_control(201, QString::number(v.interrupt));
    // Shown in hexadecimal because check_setup_texts reads this field in base 16: a port of 816
    // appears as "330" and reads back as 816.
    port_ = edit_control(202, QString::number(v.port, 16).toUpper());
    extra_ = edit_control(203, QString::number(v.extra));

    auto* form = new QFormLayout;
    auto* interrupt_label = new QLabel(QStringLiteral("Interface &Interrupt Number"));
    interrupt_label->setBuddy(interrupt_);
    form->addRow(interrupt_label, interrupt_);
    auto* port_label = new QLabel(QStringLiteral("Interface Port &Address"));
    port_label->setBuddy(port_);
    form->addRow(port_label, port_);
    // The third number means something different for each driver, so its label comes from the
    // entry.
    QLabel* extra_label = text_control(210, q(entry.extra_title));
    extra_label->setBuddy(extra_);
    form->addRow(extra_label, extra_);

    auto* accept_button = new QPushButton(QStringLiteral("&Accept Settings"));
    accept_button->setObjectName(QStringLiteral("button 1"));
    accept_button->setDefault(true);
    auto* cancel_button = new QPushButton(QStringLiteral("&Cancel"));
    cancel_button->setObjectName(QStringLiteral("button 2"));
    connect(accept_button, &QPushButton::clicked, this, &SetupPortDialog::accept_settings);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept_button);
    buttons->addWidget(cancel_button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_control(206, q(entry.name)));
    layout->addLayout(form);
    layout->addWidget(text_control(215, q(entry.description)));
    layout->addLayout(buttons);
    resize(400, sizeHint().height());
}

void SetupPortDialog::accept_settings() {
    std::string why;
    const std::optional<PortValues> values =
        check_setup_texts(interrupt_->text().toStdString(), port_->text().toStdString(),
                          extra_->text().toStdString(), why);
    if (!values) {
        show_error(this, q(why));
        // Returning without accept() keeps the typed texts on screen to be corrected.
        return;
    }
    // A false result leaves the dialog open with its values, so the user can press Accept again or
    // cancel.
    if (accept_values_(*values)) accept();
}

} // namespace pxports
