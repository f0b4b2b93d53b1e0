// "METRODIAL", the metronome settings: the port, notes, velocities, length, count-in, accent and
// channel of the manager's metronome. OK checks every field before any is sent, so a refused
// field leaves the manager as it was and the dialog open.
#pragma once
#include "number_field.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;

namespace virella::setup {

class MetronomeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit MetronomeDialog(QWidget* parent = nullptr);
    // Reads every field from the manager.
    void load();
    // Checks every field, then sends those that changed; false (a message shown, nothing sent)
    // when a field is refused.
    bool apply();

  private:
    struct Field {
        NumberField field;
        int16_t selector;
        long offset; // shown = stored + offset
        long loaded; // the value shown when the dialog read the manager
    };
    QComboBox* port_ = nullptr;
    QCheckBox* count_in_ = nullptr;
    QCheckBox* accent_ = nullptr;
    std::vector<Field> fields_;
};

} // namespace virella::setup
