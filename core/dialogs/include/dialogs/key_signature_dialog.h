// The Key dialog "KEYSELECT": the fifteen key signatures with the song's key selected; OK or a
// double click on a line chooses it.
#pragma once
#include <QDialog>
#include <optional>

class QListWidget;

namespace virella {

class KeySignatureDialog : public QDialog {
    Q_OBJECT
  public:
    explicit KeySignatureDialog(int key, QWidget* parent = nullptr);
    int chosen() const;
    QListWidget* list() const { return list_; }

  private:
    QListWidget* list_ = nullptr;
};

// Runs the dialog modally; the chosen key, nothing on Cancel.
std::optional<int> run_key_signature_dialog(QWidget* parent, int key);

} // namespace virella
