// "ErrorDial", the error counts: the six counters the main window keeps, a button that clears
// them and one that closes the window. It shows the counts as they change.
#pragma once
#include "status_texts.h"

#include <QDialog>
#include <array>

class QLabel;

namespace virella::setup {

class ErrorWindow : public QDialog {
    Q_OBJECT
  public:
    ErrorWindow(ErrorCounts& counts, QWidget* parent = nullptr);
    void refresh();

  signals:
    void cleared();

  private:
    ErrorCounts& counts_;
    std::array<QLabel*, 6> values_{};
};

} // namespace virella::setup
