// What the map dialogs share: the setup program's copies of the maps, and how a refused value
// is told to the user (a box captioned "PXSETUP" with the stop icon; the dialog stays open).
#pragma once
#include "setup_maps/map_files.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace virella::setup {

using StopMessage = std::function<void(QWidget* parent, const QString& text)>;

// The message box itself, modal over parent.
void show_stop_message(QWidget* parent, const QString& text);

struct MapDialogContext {
    MapSet& maps;
    StopMessage stop = show_stop_message;
};

// The program's copies, read from both files at first use.
MapSet& setup_map_set();

// One of the map dialogs by its resource name ("OPMAPDIAL", "KMAPDIAL", "PCMAPDIAL"; the two
// editors on map 1) on the program's copies, not yet shown; null for another name.
std::unique_ptr<QDialog> make_map_dialog(const QString& resource, QWidget* parent = nullptr);

} // namespace virella::setup
