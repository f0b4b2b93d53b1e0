/*
 * Builds the popup menu of view windows. Each item passes its command number to the caller's
 * function, and the items are enabled or greyed anew whenever the menu is about to open.
 */
#include "dialogs/new_view_menu.h"

#include <QMenu>
#include <iterator>

namespace virella {

namespace {
// Parallel to kTexts and in menu order, not numeric order; a new item needs its place in both
// arrays.
constexpr uint16_t kCommands[] = {1110, 1117, 1111, 1112, 1113, 1114, 1115, 1116};
constexpr const char* kTexts[] = {"Note Editor",        "Staff Window",       "Event List",
                                  "Velocity Window",    "After Touch Window", "Pitch Bend Window",
                                  "Controllers Window", "Faders Window"};
} // namespace

QMenu* make_new_view_menu(QWidget* parent, const QString& name,
                          std::function<void(uint16_t)> command,
                          std::function<bool(uint16_t)> enabled) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        QAction* a = menu->addAction(QString::fromLatin1(kTexts[i]));
        a->setObjectName(QStringLiteral("popup_%1").arg(kCommands[i]));
        QObject::connect(a, &QAction::triggered, menu,
                         [command, id = kCommands[i]] { command(id); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, enabled] {
        const auto actions = menu->actions();
        // Actions are matched by position, so these items must stay first in the menu and in the
        // order of kCommands.
        for (size_t i = 0; i < std::size(kCommands); ++i)
            actions[qsizetype(i)]->setEnabled(enabled(kCommands[i]));
    });
    return menu;
}

} // namespace virella
