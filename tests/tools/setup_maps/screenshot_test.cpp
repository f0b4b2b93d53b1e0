// The three map dialogs grabbed into PNG files (build/screenshots/) for the eye, each checked
// first for controls that are cut off, squeezed below their size or lying over each other.
#include "live_manager.h"
#include "setup_maps/map_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// A control by its identifier, a label by its text.
std::string describe(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return "label \"" + label->text().toStdString() + "\"";
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// Where the controls of dialog d go wrong, one line each.
std::string layout_faults(QWidget* d) {
    std::string faults;
    std::vector<QWidget*> controls;
    for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) controls.push_back(w);
    for (QWidget* w : controls) {
        const std::string name = describe(w);
        if (!d->rect().contains(w->geometry())) faults += name + " is cut off\n";
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            const int room = list->viewport()->width();
            if (list->sizeHintForColumn(0) > room) faults += name + " cuts its lines\n";
        }
        const QSize min = w->minimumSizeHint();
        if (w->width() < min.width() || w->height() < min.height())
            faults += name + " is squeezed\n";
        for (QWidget* other : controls)
            if (other < w && other->geometry().intersects(w->geometry()))
                faults += name + " overlaps " + describe(other) + "\n";
    }
    return faults;
}

TEST(MapDialogScreens, EachDialogLaysOutCleanlyAndIsGrabbed) {
    virella::test::LiveManager live;
    ASSERT_TRUE(live.make_home("setup-maps-screens", virella::test::LiveManager::Port::mpu401));
    ASSERT_NE(live.open(), 0) << MIDIMANAGERERROR();
    const std::filesystem::path out =
        std::filesystem::path(VIRELLA_TEST_SOURCE_DIR) / "build" / "screenshots";
    std::filesystem::create_directories(out);
    for (const char* name : {"OPMAPDIAL", "KMAPDIAL", "PCMAPDIAL"}) {
        std::unique_ptr<QDialog> d = virella::setup::make_map_dialog(name);
        ASSERT_NE(d, nullptr) << name;
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        EXPECT_EQ(layout_faults(d.get()), "") << name;
        const QPixmap shot = d->grab();
        EXPECT_TRUE(
            shot.save(QString::fromStdString((out / (std::string(name) + ".png")).string())))
            << name;
    }
    EXPECT_EQ(virella::setup::make_map_dialog("METRODIAL"), nullptr);
    live.close(HasFailure());
}

} // namespace
