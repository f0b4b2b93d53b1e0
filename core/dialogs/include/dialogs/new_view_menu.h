// The pop-up menu of new editor windows that the track sheet and the song editor offer on the
// right button: each item runs its frame command, greyed as the frame's menu greys it.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>

class QMenu;
class QWidget;

namespace virella {

QMenu* make_new_view_menu(QWidget* parent, const QString& name,
                          std::function<void(uint16_t)> command,
                          std::function<bool(uint16_t)> enabled);

} // namespace virella
