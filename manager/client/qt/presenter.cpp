// "HELLODIAL" as a Qt dialog: the logo frame, the title, the version line and the two
// progress lines (controls 200 and 100), each label carrying its control number as its name.
#include "midiplx_qt.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace midiplx::qt {

namespace {

QPointer<QDialog> dialog;

QLabel* label(QDialog* parent, int id, const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::number(id));
    l->setAlignment(align);
    return l;
}

void create_dialog(void*, uint16_t) {
    if (dialog) return;
    dialog = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName("HELLODIAL");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(dialog);
    auto* logo = new QFrame(dialog);
    logo->setObjectName("300");
    logo->setFrameShape(QFrame::Box);
    logo->setMinimumSize(120, 160);
    grid->addWidget(logo, 0, 0, 4, 1);
    grid->addWidget(label(dialog, 3, "MIDI Interface Manager", Qt::AlignCenter), 0, 1, 1, 2);
    grid->addWidget(label(dialog, 0, "Version", Qt::AlignRight), 1, 1);
    grid->addWidget(label(dialog, 420, "0.0", Qt::AlignLeft), 1, 2);
    grid->addWidget(label(dialog, 200, "Setting Up ...", Qt::AlignLeft), 2, 1, 1, 2);
    grid->addWidget(label(dialog, 100, "MIDI Interface", Qt::AlignCenter), 3, 1, 1, 2);
    dialog->findChild<QLabel*>("420")->setText(
        QString::asprintf("%2d.%02d", MIDIPLX_VERSION_MAJOR, MIDIPLX_VERSION_MINOR));
    dialog->show();
    QApplication::processEvents();
}

void close_dialog(void*) {
    if (dialog) dialog->close();
}

void set_item_text(void*, int id, const char* text) {
    if (!dialog) return;
    if (auto* l = dialog->findChild<QLabel*>(QString::number(id))) l->setText(text);
    QApplication::processEvents();
}

QMessageBox::Icon icon(unsigned flags) {
    switch (flags & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ask(void*, const char* text, const char* caption, unsigned flags) {
    QMessageBox box(icon(flags), caption, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? 1 : 2;
}

void message_box(void*, const char* text, const char* caption, unsigned flags) {
    QMessageBox box(icon(flags), caption, text, QMessageBox::Ok);
    box.exec();
}

const MIDIPRESENTER qt_presenter = {nullptr,       create_dialog, close_dialog,
                                    set_item_text, ask,           message_box};

} // namespace

void install_presenter() {
    SETMIDIPRESENTER(&qt_presenter);
}

} // namespace midiplx::qt
