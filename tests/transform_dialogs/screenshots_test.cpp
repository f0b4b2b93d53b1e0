// Each dialog laid out on the offscreen screen: written to a PNG under build/screenshots/ for a
// person to look at, and checked for controls that leave the dialog, overlap one another or
// are squeezed below the size their text needs.
#include "dialogs/table_dialog.h"
#include "shell_fixture.h"
#include "transform_dialogs/remap_dialog.h"
#include "transform_dialogs/transform_dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

namespace virella::test {
namespace {

// The controls of the dialog: its own children and those of its group boxes.
std::vector<QWidget*> controls(QDialog& d) {
    std::vector<QWidget*> out;
    // The search is recursive, so it also returns the inner parts of composite controls; the
    // parent test below drops those.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        QWidget* p = w->parentWidget();
        // Visibility depends on the dialog being shown, so check_layout calls show() before it
        // collects controls; otherwise the list would be empty.
        if (w->isVisible() && (p == &d || qobject_cast<QGroupBox*>(p))) out.push_back(w);
    }
    return out;
}

// Children of a group box have positions relative to that box. Mapping each one to the dialog
// gives rectangles that can be compared with each other and with the dialog's own.
QRect in_dialog(QDialog& d, QWidget* w) {
    return QRect(w->mapTo(&d, QPoint(0, 0)), w->size());
}

bool contains(QWidget* outer, QWidget* inner) {
    for (QWidget* w = inner->parentWidget(); w; w = w->parentWidget())
        if (w == outer) return true;
    return false;
}

void check_layout(QDialog& d, const QString& file) {
    d.show();
    // Lets the pending show and layout events run, so that the picture and the sizes below are the
    // settled ones.
    QCoreApplication::processEvents();
    const QDir dir(VIRELLA_SCREENSHOT_DIR);
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(d.grab().save(dir.filePath(file)));
    const std::vector<QWidget*> all = controls(d);
    // Guards against an empty pass: with no controls found, the loops below would check nothing
    // and succeed.
    EXPECT_GE(all.size(), 4u);
    for (QWidget* w : all) {
        SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
        const QRect r = in_dialog(d, w);
        EXPECT_TRUE(d.rect().contains(r)) << "outside the dialog";
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << "text cut off";
        }
        for (QWidget* o : all) {
            // A group box encloses its own children, so such a pair intersects by design and is
            // skipped in both directions.
            if (o == w || contains(o, w) || contains(w, o)) continue;
            EXPECT_FALSE(r.intersects(in_dialog(d, o)))
                << "overlaps " << o->objectName().toStdString();
        }
    }
    d.close();
}

TEST(TransformScreenshots, EveryDialogFitsItsControls) {
    ScriptedPresenter presenter;
    const NoteNames names(0);
    QuantizeDialog quantize({});
    SwingDialog swing({});
    HumanizeDialog humanize;
    SlideDialog slide({}, 4, 4, 480);
    LengthDialog length;
    RechannelDialog rechannel;
    TransposeDialog transpose({}, names);
    // These point into the dialogs above, which must therefore outlive the loop.
    const std::pair<DialogTable*, const char*> tables[] = {
        {&quantize.table(), "quantize.png"},   {&swing.table(), "swing.png"},
        {&humanize.table(), "humanize.png"},   {&slide.table(), "slide.png"},
        {&length.table(), "length.png"},       {&rechannel.table(), "rechannel.png"},
        {&transpose.table(), "transpose.png"},
    };
    for (auto [table, file] : tables) {
        SCOPED_TRACE(file);
        TableDialog d(table->descriptor(), table->memory(), presenter, &table->look());
        EXPECT_FALSE(d.windowTitle().isEmpty());
        check_layout(d, file);
    }
    // This dialog is not in the table above, so it goes to check_layout directly.
    RemapDialog remap({}, [] {});
    check_layout(remap, "remap.png");
}

} // namespace
} // namespace virella::test
