// The Qt Designer plugin: its palette entry, a form made with it built by Qt's form builder, and
// its task-menu entry running the style dialog on a button.
#include "spinctl/incbutton.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtDesigner/QFormBuilder>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>
#include <memory>

using namespace spinctl;

namespace {

// The macro has to expand to a string literal, since it is joined to the text after it at compile
// time. The plugin loader and the form builder both start from this directory, so they find the
// same library.
const QString plugin_dir = QStringLiteral(VIRELLA_TEST_BIN_DIR "/../lib/designer");

// The static loader loads the library on the first call and hands every test the same root object.
// A failed load or an object without the interface gives null, so callers assert on the result
// before using it.
QDesignerCustomWidgetInterface* plugin() {
    static QPluginLoader loader(plugin_dir + "/libspinctl_designer.so");
    return qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
}

TEST(DesignerPlugin, OffersTheButtonInThePalette) {
    QDesignerCustomWidgetInterface* p = plugin();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), "spinctl::IncButton");
    EXPECT_EQ(p->includeFile(), "spinctl/incbutton.h");
    EXPECT_FALSE(p->isContainer());
    EXPECT_TRUE(p->domXml().contains("class=\"spinctl::IncButton\""));
    QWidget parent;
    // The widget has two owners, the parent and this pointer. It is declared after the parent and
    // so is destroyed first, which takes it off the parent's child list and avoids a second
    // delete.
    std::unique_ptr<QWidget> w(p->createWidget(&parent));
    auto* b = qobject_cast<IncButton*>(w.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id(), 0);
    EXPECT_FALSE(b->points_down());
}

TEST(DesignerPlugin, FormsMadeWithItBuildWorkingButtons) {
    // The first button leaves out arrowStyle and shows the default up arrow, while the second sets
    // it to 1 and must point down.
    QByteArray ui = R"(<ui version="4.0"><class>Form</class>
<widget class="QWidget" name="Form">
 <property name="geometry"><rect><x>0</x><y>0</y><width>60</width><height>40</height></rect></property>
 <widget class="spinctl::IncButton" name="tempoUp">
  <property name="geometry"><rect><x>2</x><y>2</y><width>14</width><height>14</height></rect></property>
  <property name="id"><number>301</number></property>
 </widget>
 <widget class="spinctl::IncButton" name="tempoDown">
  <property name="geometry"><rect><x>2</x><y>18</y><width>14</width><height>14</height></rect></property>
  <property name="id"><number>302</number></property>
  <property name="arrowStyle"><UInt>1</UInt></property>
 </widget>
</widget>
<customwidgets><customwidget><class>spinctl::IncButton</class><extends>QWidget</extends>
<header>spinctl/incbutton.h</header></customwidget></customwidgets></ui>)";
    QBuffer buffer(&ui);
    buffer.open(QIODevice::ReadOnly);
    QFormBuilder builder;
    // This has to precede load, which is when the builder needs the plugin to create
    // spinctl::IncButton.
    builder.addPluginPath(plugin_dir);
    std::unique_ptr<QWidget> form(builder.load(&buffer));
    ASSERT_NE(form, nullptr) << builder.errorString().toStdString();
    auto* up = form->findChild<IncButton*>("tempoUp");
    auto* down = form->findChild<IncButton*>("tempoDown");
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->id(), 301);
    EXPECT_EQ(down->id(), 302);
    EXPECT_FALSE(up->points_down());
    EXPECT_TRUE(down->points_down());
    form->show();
    QSignalSpy steps(down, &IncButton::command);
    // The point is the middle of the 14 by 14 button. A press and immediate release must give
    // exactly one command, carrying the button's id.
    QTest::mouseClick(down, Qt::LeftButton, {}, QPoint(7, 7));
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps.front().front().toInt(), 302);
}

// The least of Designer's core that plugins see: an extension manager.
struct Core : QDesignerFormEditorInterface {
    Core() { setExtensionManager(new QExtensionManager(this)); }
};

TEST(DesignerPlugin, TaskMenuRunsTheStyleDialogOnTheButton) {
    QDesignerCustomWidgetInterface* p = plugin();
    ASSERT_NE(p, nullptr);
    Core core;
    // Initializing comes before the lookup below, because the task menu is found through the
    // extension manager that this core carries.
    p->initialize(&core);
    ASSERT_TRUE(p->isInitialized());
    QWidget parent;
    auto* b = new IncButton(14, IB_UP, &parent);
    parent.show();
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), b);
    ASSERT_NE(menu, nullptr);
    QAction* edit = menu->preferredEditAction();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Inc. Button Control Style...");

    // The rows share one button and run in order, so each starts from what the last one left. The
    // first OK changes 14 to 77; the cancelled 88, the non-numeric x1 and 65536, one above the
    // largest 16-bit value, must all leave 77.
    const struct {
        const char* typed;
        bool ok;         // OK first, else Cancel
        bool stays_open; // OK refuses the text; Cancel follows
        int id;
    } cases[] = {{"77", true, false, 77},
                 {"88", false, false, 77},
                 {"x1", true, true, 77},
                 {"65536", true, true, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bool answered = false;
        bool stayed = false;
        QString shown;
        // Triggering the action blocks while the modal dialog is open, so the user's part is
        // queued first and runs inside the dialog's own event loop. If no dialog appears within
        // five seconds, answered stays false and the test fails.
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
                return;
            QWidget* d = QApplication::activeModalWidget();
            auto* field = d->findChild<QLineEdit*>("edit 100");
            shown = field->text();
            field->setText(c.typed);
            auto* radio = d->findChild<QRadioButton*>("button 102");
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
            if (c.ok) {
                QTest::mouseClick(d->findChild<QPushButton*>("button 1"), Qt::LeftButton);
                stayed = d->isVisible();
            }
            // This serves both the Cancel row and a refused OK. A dialog left open here would keep
            // the trigger call below from returning.
            if (d->isVisible())
                QTest::mouseClick(d->findChild<QPushButton*>("button 2"), Qt::LeftButton);
            answered = !d->isVisible();
        });
        const int before = b->id();
        edit->trigger();
        EXPECT_TRUE(answered);
        EXPECT_EQ(shown, QString::number(before));
        EXPECT_EQ(stayed, c.stays_open);
        EXPECT_EQ(b->id(), c.id);
        EXPECT_TRUE(b->points_down()); // from the first case's OK only
    }
    // The object name has to follow the identifier when the dialog changes it.
    EXPECT_EQ(b->objectName(), "IncButton 77");
}

} // namespace
