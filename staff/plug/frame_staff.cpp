// The staff window in the frame: its host is the editors' frame host; Print (114) runs while a
// staff window is the active one, and the frame is told so as staff windows open, close and
// activate.
#include "document/user_settings.h"
#include "frame.h"
#include "frame_editor_host.h"
#include "frame_tracks.h"
// Qt defines `slots` as a keyword macro; the score model has a field of that name.
#pragma push_macro("slots")
#undef slots
#include "score/export.h"
#pragma pop_macro("slots")
#include "staff_print.h"
#include "staff_view.h"
#include "view_plugins.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

namespace virella {

namespace {

// The staff window last made current: it stays the one Print serves while the frame itself
// is not the active window (the MDI area then has no active child).
QPointer<staff::StaffView>& last_staff() {
    static QPointer<staff::StaffView> last;
    return last;
}

staff::StaffView* active_staff(Frame& frame) {
    if (!frame.mdi()) return nullptr;
    QMdiSubWindow* sub = frame.mdi()->currentSubWindow();
    if (sub) return qobject_cast<staff::StaffView*>(sub->widget());
    return last_staff().data();
}

void update_can_print(Frame& frame) {
    frame.set_staff_can_print(active_staff(frame) != nullptr);
}

void activated(Frame& frame, QMdiSubWindow* sub) {
    if (sub) last_staff() = qobject_cast<staff::StaffView*>(sub->widget());
    update_can_print(frame);
}

} // namespace

ViewWindow* make_staff_view(Frame& frame) {
    auto* host = new kit::FrameEditorHost(frame);
    auto* view =
        new staff::StaffView(*host, track_for_new_view(frame.document().song()), kUserFile);
    QObject::connect(view, &QObject::destroyed, &frame, [host, &frame] {
        delete host;
        QTimer::singleShot(0, &frame, [&frame] { update_can_print(frame); });
    });
    last_staff() = view;
    frame.set_staff_can_print(true);
    return view;
}

// Export Score: the song's notation as MusicXML or LilyPond, by the name's ending (MusicXML
// when it has neither).
void export_score(Frame& frame) {
    QString name = frame.tracks().dialogs().save_name(
        &frame, QStringLiteral("Export Score"),
        QStringLiteral("MusicXML (*.musicxml);;LilyPond (*.ly)"));
    if (name.isEmpty()) return;
    const std::string path = name.toStdString();
    if (!score::is_lilypond_file_name(path) && !score::is_musicxml_file_name(path))
        name += QStringLiteral(".musicxml");
    score::ExportOptions options;
    std::string error;
    if (!score::export_score_file(frame.document().song(), name.toStdString(), options, error))
        frame.tracks().presenter().show(&frame, QString::fromStdString(error), "Virella",
                                        MessageButtons::ok, MessageIcon::exclamation);
}

void add_staff_commands(Frame& frame) {
    frame.add_command(114, [&frame] {
        if (staff::StaffView* view = active_staff(frame)) view->print();
    });
    // Printer Setup: the common page-setup dialog; what it chooses is kept for printing.
    frame.add_command(115, [&frame] {
        std::unique_ptr<QPrinter> printer = staff::make_printer(0);
        QPageSetupDialog dialog(printer.get(), &frame);
        dialog.setObjectName(QStringLiteral("PRINTSETUP"));
        if (dialog.exec() == QDialog::Accepted) staff::keep_printer_setup(*printer);
    });
    frame.add_command(116, [&frame] { export_score(frame); });
    if (frame.mdi())
        QObject::connect(frame.mdi(), &QMdiArea::subWindowActivated, &frame,
                         [&frame](QMdiSubWindow* sub) { activated(frame, sub); });
}

bool open_staff_dialog(Frame& frame, const QString& name) {
    staff::StaffView* view = active_staff(frame);
    if (!view) {
        for (ViewWindow* v : frame.views())
            if (auto* s = qobject_cast<staff::StaffView*>(v)) view = s;
    }
    if (!view) {
        if (name != "SCORE_OPTIONS" && name != "PRINT" && name != "StaffToolClass") return false;
        frame.command(1117);
        view = active_staff(frame);
        if (!view) return false;
    }
    if (name == "StaffToolClass") {
        view->open_palette(view->mapToGlobal(QPoint(view->width() - 200, 60)));
        return true;
    }
    if (name == "SCORE_OPTIONS") {
        QTimer::singleShot(0, view, [view] { view->open_score_options(); });
        return true;
    }
    if (name == "PRINT") {
        QTimer::singleShot(0, view, [view] {
            staff::PrintDialog d(staff::PrintOptions{}, view);
            d.exec();
        });
        return true;
    }
    return false;
}

} // namespace virella
