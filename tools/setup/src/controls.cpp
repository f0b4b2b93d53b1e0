/*
 * Creates the dialogs' controls, giving each an object name made of its kind and identifier, by
 * which it can be looked up later. It also reads port names from the manager, checks numeric text
 * and shows validation messages. The messages pass through one replaceable function shared by the
 * whole program; while that is empty, a message box appears.
 */
#include "controls.h"

#include "midiplx/midiplx.h"
#include "spinctl/incbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace virella::setup {

namespace {
QString name(const char* kind, int id) {
    return QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(id);
}
// A static inside the function is built on first use, so it doesn't depend on the order in which
// source files are initialised. The reference lets set_stop_message() replace the same object that
// show_stop() reads.
StopMessage& stop_sink() {
    static StopMessage sink;
    return sink;
}
} // namespace

QLineEdit* make_edit(QWidget* parent, int id, int max_length) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name("edit", id));
    e->setMaxLength(max_length);
    // Room for two digits more than the limit plus 8 pixels: with digits 8 pixels wide and a limit
    // of 5, (5 + 2) * 8 + 8 = 64.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (max_length + 2) + 8);
    return e;
}

QCheckBox* make_check(QWidget* parent, int id, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name("check", id));
    return c;
}

QRadioButton* make_radio(QWidget* parent, int id, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name("radio", id));
    return r;
}

QComboBox* make_combo(QWidget* parent, int id) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name("combo", id));
    return c;
}

QPushButton* make_button(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name("button", id));
    return b;
}

QLabel* make_static(QWidget* parent, int id, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name("static", id));
    return l;
}

QLayout* with_spins(QWidget* parent, QLineEdit* edit, int up, int down,
                    const std::function<void(int)>& step) {
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    row->addWidget(edit);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    for (int id : {up, down}) {
        auto* b = new spinctl::IncButton(id, id == up ? spinctl::IB_UP : spinctl::IB_DOWN, parent);
        b->setFixedSize(14, 11);
        // The lambda holds its own copy of step, because it is called long after with_spins() has
        // returned. The two identifiers must differ, since comparing with up is what gives the
        // direction.
        QObject::connect(b, &spinctl::IncButton::command, parent,
                         [step, up](int which) { step(which == up ? 1 : -1); });
        column->addWidget(b);
    }
    row->addLayout(column);
    row->addStretch();
    return row;
}

QLayout* ok_cancel(QDialog* dialog, const std::function<void()>& on_ok) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = make_button(dialog, 1, QStringLiteral("&OK"));
    ok->setDefault(true);
    QPushButton* cancel = make_button(dialog, 2, QStringLiteral("&Cancel"));
    // OK runs on_ok and nothing more, so on_ok has to accept the dialog itself and can keep it
    // open when a value is refused.
    QObject::connect(ok, &QPushButton::clicked, dialog, on_ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QStringList port_names(bool input) {
    QStringList names;
    const int count = INFOMIDI(input ? MS_INPORTCOUNT : MS_OUTPORTCOUNT);
    for (int port = 0; port < count && port < MIDIPLX_MAX_PORTS; ++port) {
        char buffer[16] = {};
        GETMIDIPORTNAME(buffer, int16_t(port), input ? 1 : 0);
        // Forces an end within the buffer, so that the conversion below reads at most 15
        // characters.
        buffer[15] = 0;
        names << QStringLiteral("%1 %2 %3")
                     .arg(QString::fromLatin1(buffer).trimmed(),
                          input ? QStringLiteral("Input") : QStringLiteral("Output"))
                     .arg(port + 1);
    }
    return names;
}

bool read_number(const QString& text, long& value) {
    // Nine digits at most keep the value within a 32-bit long, so toLong() can't overflow:
    // 999999999 passes, and ten digits are refused even with leading zeros. Empty text is refused
    // too, and value is left untouched whenever the result is false.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d{1,9}\\s*$"));
    if (!number.match(text).hasMatch()) return false;
    value = text.trimmed().toLong();
    return true;
}

void show_stop(QWidget* parent, const QString& text) {
    if (stop_sink()) {
        stop_sink()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(program_caption), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void set_stop_message(StopMessage sink) {
    stop_sink() = std::move(sink);
}

} // namespace virella::setup
