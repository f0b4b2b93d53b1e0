// Each event dialog laid out on the offscreen screen: written to a PNG under the build's
// screenshots/event_dialogs/ for a person to look at, and checked for controls that leave the
// dialog, overlap one another or are squeezed below the size their text needs.
#include "event_dialogs_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>

namespace virella::test {
namespace {

// Opens the event dialogs one after another, saves a picture of each and measures its live widgets
// while it is still up. The measured widgets are the visible ones placed directly in the dialog or
// in a group box, so the inner line edit of a combo box is not taken for a control. Whatever step
// runs the layout check must also click a closing button afterwards, because the call that opened
// the dialog waits for it.
std::vector<QWidget*> controls(QDialog& d) {
    std::vector<QWidget*> out;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        QWidget* p = w->parentWidget();
        if (w->isVisible() && (p == &d || qobject_cast<QGroupBox*>(p))) out.push_back(w);
    }
    return out;
}

// A widget in a group box has a position relative to that box, so mapTo is needed before
// rectangles of different parents can be compared.
QRect in_dialog(QDialog& d, QWidget* w) {
    return QRect(w->mapTo(&d, QPoint(0, 0)), w->size());
}

bool contains(QWidget* outer, QWidget* inner) {
    for (QWidget* w = inner->parentWidget(); w; w = w->parentWidget())
        if (w == outer) return true;
    return false;
}

void check_layout(QDialog& d, const QString& file) {
    QCoreApplication::processEvents();
    const QDir dir(VIRELLA_SCREENSHOT_DIR);
    // A failed ASSERT returns from check_layout alone; the calling lambda still goes on to close
    // its dialog.
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(d.grab().save(dir.filePath(file)));
    EXPECT_FALSE(d.windowTitle().isEmpty());
    const std::vector<QWidget*> all = controls(d);
    EXPECT_GE(all.size(), 4u);
    for (QWidget* w : all) {
        SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
        const QRect r = in_dialog(d, w);
        EXPECT_TRUE(d.rect().contains(r)) << "outside the dialog";
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << "text cut off";
        }
        for (QWidget* o : all) {
            // A group box surrounds its own children by design, so a pair of ancestor and
            // descendant is not an overlap.
            if (o == w || contains(o, w) || contains(w, o)) continue;
            EXPECT_FALSE(r.intersects(in_dialog(d, o)))
                << "overlaps " << o->objectName().toStdString();
        }
    }
}

TEST_F(EventDialogTest, EveryDialogFitsItsControls) {
    const std::pair<const char*, EventFields> events[] = {
        {"NOTE", {0x90, 0, 60, 64, 480}},      {"CHANAFTTOUCH", {0xD0, 0, 0, 0, 0}},
        {"KEYAFTTOUCH", {0xA0, 0, 60, 64, 0}}, {"CONTCHANGE", {0xB0, 0, 121, 0, 0}},
        {"PROGCHANGE", {0xC0, 0, 0, 0, 0}},    {"PITCHBEND", {0xE0, 0, 0, 64, 0}},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        edit(event, name, [&](QDialog& d) {
            check_layout(d, QString::fromLatin1(name).toLower() + ".png");
            click_button(d, 2);
        });
    }
    ModalScript type;
    // The step is queued before event_type runs; done() afterwards catches a dialog that did not
    // come up.
    type.then("EVENTTYPE", [](QDialog& d) {
        check_layout(d, "eventtype.png");
        click_button(d, 2);
    });
    dialogs->event_type(nullptr, EventKind::note);
    EXPECT_TRUE(type.done());
    ModalScript filter;
    filter.then("EVENTLISTFILTER", [](QDialog& d) {
        check_layout(d, "eventlistfilter.png");
        click_button(d, 2);
    });
    dialogs->filter(nullptr, EventListFilter{});
    EXPECT_TRUE(filter.done());
}

} // namespace
} // namespace virella::test
