/*
 * Connects the arrow button to Qt Designer: the plugin describes the widget and, when initialized,
 * registers a factory for task-menu extensions. For a selected IncButton that factory makes a menu
 * object whose single action runs the library's style dialog. The dialog works on a temporary
 * record filled from the button, and calls the two identifier converters here to turn the number
 * into text and back. The record's identifier and arrow are taken over after OK.
 */
#include "incbutton_plugin.h"

#include "spinctl/dialog_editor.h"
#include "spinctl/incbutton.h"

#include <QAction>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace spinctl {
namespace {

// In Designer an identifier is written as its decimal number.
uint16_t id_as_text(uint16_t id, char* text, uint16_t size) {
    const int n = std::snprintf(text, size, "%u", unsigned(id));
    // snprintf returns the length the whole number needs, not what it stored, so the result is
    // capped at what fits before the NUL: 12345 with size 4 stores "123" and returns 3. An error
    // or a size of 0 returns 0.
    return uint16_t(n < 0 ? 0 : std::min<int>(n, size ? size - 1 : 0));
}

// Packs the identifier into the high word and 1 into the low word as the mark of acceptance, so
// "100" gives 0x00640001. The mark lets identifier 0 be accepted, since its result is 1 and not 0.
uint32_t text_as_id(const char* text) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(text, &end, 10);
    // Refuses text without digits, text with anything after the number, and values that do not fit
    // 16 bits. A number too big for strtoul comes back as ULONG_MAX and fails the same range test.
    if (end == text || *end != '\0' || id > 0xFFFF) return 0;
    return uint32_t(id) << 16 | 1;
}

} // namespace

IncButtonPlugin::IncButtonPlugin(QObject* parent) : QObject(parent) {}

QString IncButtonPlugin::name() const {
    return QStringLiteral("spinctl::IncButton");
}
QString IncButtonPlugin::group() const {
    return QStringLiteral("Virella");
}
QString IncButtonPlugin::toolTip() const {
    return QStringLiteral("Inc. Button Control");
}
QString IncButtonPlugin::whatsThis() const {
    return QStringLiteral("An arrow button that tells its parent to step while it is held");
}
QString IncButtonPlugin::includeFile() const {
    return QStringLiteral("spinctl/incbutton.h");
}
QIcon IncButtonPlugin::icon() const {
    return {};
}
bool IncButtonPlugin::isContainer() const {
    return false;
}

// The 12 by 12 geometry agrees with the button's sizeHint(), so a newly dropped button starts at
// its preferred size.
QString IncButtonPlugin::domXml() const {
    return QStringLiteral(
        "<ui language=\"c++\"><widget class=\"spinctl::IncButton\" name=\"incButton\">"
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>12</width><height>12</height>"
        "</rect></property></widget></ui>");
}

QWidget* IncButtonPlugin::createWidget(QWidget* parent) {
    return new IncButton(parent);
}

bool IncButtonPlugin::isInitialized() const {
    return initialized_;
}

void IncButtonPlugin::initialize(QDesignerFormEditorInterface* core) {
    // A second call must not register another factory, or the manager would hold two for the same
    // extension.
    if (initialized_) return;
    if (core && core->extensionManager()) {
        auto* manager = core->extensionManager();
        // The manager becomes the factory's QObject parent and so deletes it.
        manager->registerExtensions(new IncButtonTaskMenuFactory(manager),
                                    Q_TYPEID(QDesignerTaskMenuExtension));
    }
    initialized_ = true;
}

IncButtonTaskMenu::IncButtonTaskMenu(IncButton* button, QObject* parent)
    : QObject(parent), button_(button),
      edit_(new QAction(QStringLiteral("Inc. Button Control Style..."), this)) {
    connect(edit_, &QAction::triggered, this, &IncButtonTaskMenu::edit_style);
}

QAction* IncButtonTaskMenu::preferredEditAction() const {
    return edit_;
}
QList<QAction*> IncButtonTaskMenu::taskActions() const {
    return {edit_};
}

// The record lives on the stack, which is enough because the dialog runs modally and ends before
// this returns. Position and size are narrowed to 16 bits, but they are not read back afterwards.
void IncButtonTaskMenu::edit_style() {
    ControlStyle record{};
    record.x = uint16_t(button_->x());
    record.y = uint16_t(button_->y());
    record.width = uint16_t(button_->width());
    record.height = uint16_t(button_->height());
    record.id = uint16_t(button_->id());
    record.style = button_->style();
    // Null means Cancel, and the button is then left as it was.
    if (!INCBUTTONSTYLE(button_->window(), &record, text_as_id, id_as_text)) return;
    if (auto* form = QDesignerFormWindowInterface::findFormWindow(button_)) {
        form->cursor()->setProperty(QStringLiteral("id"), int(record.id));
        form->cursor()->setProperty(QStringLiteral("arrowStyle"), uint(record.style));
    } else {
        button_->setId(record.id);
        button_->setArrowStyle(record.style);
    }
}

IncButtonTaskMenuFactory::IncButtonTaskMenuFactory(QExtensionManager* parent)
    : QExtensionFactory(parent) {}

// Returns null for another interface or another class, which tells the manager that this factory
// has nothing for the object. A new menu belongs to the parent passed in.
QObject* IncButtonTaskMenuFactory::createExtension(QObject* object, const QString& iid,
                                                   QObject* parent) const {
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
    if (auto* button = qobject_cast<IncButton*>(object))
        return new IncButtonTaskMenu(button, parent);
    return nullptr;
}

} // namespace spinctl
