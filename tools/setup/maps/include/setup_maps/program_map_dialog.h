// "PCMAPDIAL": one program map's name and, program by program, its name and the program sent
// instead. Each change reaches the running manager as it is made.
#pragma once
#include "setup_maps/map_dialogs.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace virella::setup {

class ProgramMapDialog : public QDialog {
  public:
    ProgramMapDialog(MapDialogContext context, int map, QWidget* parent = nullptr);
    ~ProgramMapDialog() override;

    // The list line of a program: "%3d\t%-15.15s\t%3d".
    static QString line(int program, const MapProgram& entry);

  private:
    void build();
    void show_program(int program);
    bool apply();
    void step(int id);
    void done(int result) override;

    MapDialogContext context_;
    int map_;
    QLineEdit* map_name_ = nullptr;
    QListWidget* programs_ = nullptr;
    QLineEdit* program_name_ = nullptr;
    QLineEdit* dest_ = nullptr;
};

} // namespace virella::setup
