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
#include <QThread>

namespace midiplx::qt {

namespace {

// Turns null by itself once the dialog is deleted, which the checks below rely on.
QPointer<QDialog> dialog;

// The manager's start-up may present from the thread that is opening it: widgets live on the
// program's own thread, so the work runs there while the caller waits for it.
template <typename F> auto on_gui_thread(F work) {
    QCoreApplication* app = QCoreApplication::instance();
    // On the program's own thread the work runs directly, since a blocking queued call to the same
    // thread would deadlock. Without an application there is no thread to hand it to.
    if (!app || QThread::currentThread() == app->thread()) return work();
    // The result must be a value that can be default constructed, which is why lambdas with
    // nothing to report return 0.
    decltype(work()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

QLabel* label(QDialog* parent, int id, const QString& text, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    // The control number becomes the object name, by which set_item_text finds the label again.
    l->setObjectName(QString::number(id));
    l->setAlignment(align);
    return l;
}

// Must run on the GUI thread. While a dialog exists, a further call changes nothing.
void create_dialog_here() {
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
    // Replaces the placeholder text; version 3 and 5 would read " 3.05", with the major number
    // padded to two places.
    dialog->findChild<QLabel*>("420")->setText(
        QString::asprintf("%2d.%02d", MIDIPLX_VERSION_MAJOR, MIDIPLX_VERSION_MINOR));
    dialog->show();
    // Lets the dialog paint now, as the thread may stay busy with start-up and not return to its
    // event loop soon.
    QApplication::processEvents();
}

void create_dialog(void*, uint16_t) {
    on_gui_thread([] {
        create_dialog_here();
        return 0;
    });
}

void close_dialog(void*) {
    on_gui_thread([] {
        // Closing also deletes the dialog, through the attribute set when it was created.
        if (dialog) dialog->close();
        return 0;
    });
}

void set_item_text(void*, int id, const char* text) {
    const QString t = QString::fromUtf8(text);
    // Capturing by reference is sound because the caller waits until the work has finished. A
    // number without a label is ignored.
    on_gui_thread([&] {
        if (!dialog) return 0;
        if (auto* l = dialog->findChild<QLabel*>(QString::number(id))) l->setText(t);
        QApplication::processEvents();
        return 0;
    });
}

QMessageBox::Icon icon(unsigned flags) {
    // Bits 4 to 7 choose the icon and the others are masked off: 0x31 gives the warning icon.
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
    return on_gui_thread([&] {
        QMessageBox box(icon(flags), caption, text, QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        // Gives 1 for Ok and 2 for any other way of leaving the box, closing it included.
        return box.exec() == QMessageBox::Ok ? 1 : 2;
    });
}

void message_box(void*, const char* text, const char* caption, unsigned flags) {
    on_gui_thread([&] {
        QMessageBox box(icon(flags), caption, text, QMessageBox::Ok);
        box.exec();
        return 0;
    });
}

// The entries are matched by position, so their order must follow the fields of MIDIPRESENTER; the
// leading null is the context, which these functions do not use.
const MIDIPRESENTER qt_presenter = {nullptr,       create_dialog, close_dialog,
                                    set_item_text, ask,           message_box};

} // namespace

void install_presenter() {
    SETMIDIPRESENTER(&qt_presenter);
}

} // namespace midiplx::qt
