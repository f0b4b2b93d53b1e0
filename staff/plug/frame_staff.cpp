// The staff window in the frame: its host is the editors' frame host; Print (114) runs while a
// staff window is the active one, and the frame is told so as staff windows open, close and
// activate.
#include "document/user_settings.h"
#include "frame.h"
#include "frame_editor_host.h"
#include "staff_view.h"
#include "view_plugins.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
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
        new staff::StaffView(*host, kit::track_for_new_editor(frame.document().song()), kUserFile);
    QObject::connect(view, &QObject::destroyed, &frame, [host, &frame] {
        delete host;
        QTimer::singleShot(0, &frame, [&frame] { update_can_print(frame); });
    });
    last_staff() = view;
    frame.set_staff_can_print(true);
    return view;
}

void add_staff_commands(Frame& frame) {
    frame.add_command(114, [&frame] {
        if (staff::StaffView* view = active_staff(frame)) view->print();
    });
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
