// "SpinctlStyle": the dialog in which the editor's user picks a button's identifier and arrow.
#pragma once
#include "spinctl/dialog_editor.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace spinctl {

class StyleDialog : public QDialog {
  public:
    StyleDialog(QWidget* owner, ControlStyle* record, TextToId text_to_id, IdToText id_to_text);

    void accept() override;
    void reject() override;

  private:
    void build();
    void load();
    void drop_properties();

    ControlStyle* record_;
    TextToId text_to_id_;
    IdToText id_to_text_;
    QLineEdit* id_edit_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace spinctl
