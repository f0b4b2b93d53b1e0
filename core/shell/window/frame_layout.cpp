// The layout file written from the windows and applied to them.
#include "frame.h"

#include "frame/shell_messages.h"
#include "view_window.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cerrno>
#include <cstring>

namespace virella {

namespace {

uint16_t state_of(const QWidget* w) {
    // Tested first because Qt can hold the minimised and maximised flags together; such a window
    // counts as minimised.
    if (w->isMinimized()) return uint16_t(WindowState::minimised);
    if (w->isMaximized()) return uint16_t(WindowState::maximised);
    return uint16_t(WindowState::normal);
}

// QRect's right() and bottom() are the last pixel inside, while the record holds the edge just
// past it: left 10 and width 100 give right() 109, stored as 110. qrect() takes the 1 off again,
// so the width survives the round trip.
LayoutRect rect_of(const QRect& r) {
    return {int16_t(r.left()), int16_t(r.top()), int16_t(r.right() + 1), int16_t(r.bottom() + 1)};
}

QRect qrect(const LayoutRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

} // namespace

Layout Frame::current_layout() const {
    Layout layout;
    layout.frame.state = state_of(this);
    // A rectangle is recorded only for state 0; a minimised or maximised window is restored from
    // its state alone.
    if (layout.frame.state == 0) layout.frame.rect = rect_of(frameGeometry());
    auto child = [this](QWidget* sub) {
        LayoutWindow w;
        w.state = state_of(sub);
        if (w.state == 0) {
            const QRect g = sub->geometry();
            // A child's geometry is relative to the MDI viewport but is stored in screen
            // coordinates, like the frame's. apply_window() does the reverse.
            w.rect = rect_of(QRect(mdi_->viewport()->mapToGlobal(g.topLeft()), g.size()));
        }
        return w;
    };
    // Permanent views are matched by their index alone, the others by their kind. The parent
    // widget is the MDI sub-window around the view, which carries the position and state.
    for (size_t i = 0; i < permanent_.size(); ++i)
        layout.permanent[i] = child(permanent_[i]->parentWidget());
    for (ViewWindow* v : views()) layout.views.push_back({v->kind(), child(v->parentWidget())});
    return layout;
}

bool Frame::write_layout_file(const QString& path) {
    begin_busy();
    const std::vector<uint8_t> bytes = write_layout(current_layout());
    QFile f(path);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok) {
        end_busy();
        deps_.presenter.show(this, QStringLiteral("%1: %2").arg(std::strerror(errno), path),
                             QString::fromStdString(shell_message_text(msg_file_error)),
                             MessageButtons::ok, MessageIcon::exclamation);
        return false;
    }
    ok = f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
         qint64(bytes.size());
    // QFile buffers, so a full disk may show only at the flush. flush() stands first so that it
    // runs even after a short write.
    ok = f.flush() && ok;
    end_busy();
    if (!ok) report(msg_write_problem);
    return ok;
}

// Applies one record: minimise, maximise, or restore and move to the rectangle (screen
// coordinates, converted to the MDI area's for a child).
void Frame::apply_window(QWidget* w, const LayoutWindow& r, bool frame) {
    if (r.state == uint16_t(WindowState::minimised)) {
        w->showMinimized();
    } else if (r.state == uint16_t(WindowState::maximised)) {
        w->showMaximized();
    } else {
        QRect g = qrect(r.rect);
        // With the viewport's corner at screen x 100, a stored left of 300 becomes 200 inside the
        // MDI area.
        if (!frame) g.moveTopLeft(mdi_->viewport()->mapFromGlobal(g.topLeft()));
        if (!frame) w->hide();
        w->showNormal();
        // Set after showNormal(), which brings back the window's own earlier normal geometry and
        // would otherwise override this one.
        w->setGeometry(g);
        w->show();
    }
}

bool Frame::read_layout_file(const QString& path, bool startup_default) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // At start-up a missing default file is no error, so only a layout the user asked for
        // brings a message.
        if (!startup_default)
            deps_.presenter.show(this, QStringLiteral("%1: %2").arg(std::strerror(errno), path),
                                 QString::fromStdString(shell_message_text(msg_file_error)),
                                 MessageButtons::ok, MessageIcon::exclamation);
        return false;
    }
    const QByteArray data = f.readAll();
    const auto layout =
        read_layout({reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())});
    if (!layout) {
        // A short or garbled file changes nothing but gives the default layout.
        report(msg_read_problem);
        close_all();
        permanent_[0]->parentWidget()->showNormal();
        mdi_->tileSubWindows();
        return true;
    }
    // The frame goes first: the children's screen coordinates are converted through the viewport's
    // position, which moves with the frame.
    if (usable_state(layout->frame.state)) apply_window(this, layout->frame, true);
    // Views open until now are closed, so that those of the file do not add to them.
    close_all();
    for (size_t i = 0; i < permanent_.size(); ++i)
        if (usable_state(layout->permanent[i].state))
            apply_window(permanent_[i]->parentWidget(), layout->permanent[i], false);
    for (const LayoutView& v : layout->views) {
        // Records of no known view type or state are passed over.
        if (!usable_view_kind(v.kind) || !usable_state(v.window.state)) continue;
        // The low byte of kind is the view type: 0x0103 would create type 3. A view that could not
        // be created is skipped and the rest still follow.
        ViewWindow* view = create_view(v.kind & 0xFF);
        if (view) apply_window(view->parentWidget(), v.window, false);
    }
    return true;
}

} // namespace virella
