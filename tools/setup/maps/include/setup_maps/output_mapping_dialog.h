// "OPMAPDIAL": which key map and program map each output port and channel goes through, with
// the editors of the maps and the saving of both map files.
#pragma once
#include "setup_maps/map_dialogs.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace virella::setup {

class OutputMappingDialog : public QDialog {
  public:
    explicit OutputMappingDialog(QWidget* parent = nullptr);
    OutputMappingDialog(MapDialogContext context, QWidget* parent = nullptr);
    ~OutputMappingDialog() override;

    int port() const;    // 0-based; -1 without output ports
    int channel() const; // 1..16

  private:
    void build();
    void fill_ports();
    void fill_map_lists();
    void show_assignments();
    void channel_entered();
    void step_channel(int delta);
    void map_chosen(int list, int row);
    void edit_map();
    void save_maps();

    MapDialogContext context_;
    QListWidget* ports_ = nullptr;
    QLineEdit* channel_ = nullptr;
    QListWidget* key_list_ = nullptr;
    QListWidget* program_list_ = nullptr;
    int channel_value_ = 1;
    int last_list_ = 101;  // the map list last used: the one Edit opens
    bool showing_ = false; // lists being set from the manager, not by the user
};

} // namespace virella::setup
