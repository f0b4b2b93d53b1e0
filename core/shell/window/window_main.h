// The window program's entry, in its own library so that the headless paths never load Qt.
#pragma once

namespace virella {
class MessagePresenter;
class FileChooser;
struct DisplayType;

// Start-up in its order up to the message loop; the loop's exit code.
int run_window(int argc, char** argv, const char* song_file);

// The font files of the display type's set, each missing one reported with message 6.
int load_fonts(const DisplayType& display, MessagePresenter& presenter);
// $VIRELLA_HOME, else $XDG_CONFIG_HOME/virella, else ~/.config/virella.
const char* config_directory();
} // namespace virella

// Looked up by name when the program loads this library.
extern "C" int virella_window_main(int argc, char** argv, const char* song_file);
