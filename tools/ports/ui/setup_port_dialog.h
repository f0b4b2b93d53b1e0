// "SetupPort": the interrupt, port address and extra parameter of the driver being installed.
#pragma once
#include "core/driver_table.h"

#include <QDialog>

#include <functional>

class QLineEdit;

namespace pxports {

class SetupPortDialog : public QDialog {
  public:
    // accept_values is called with the checked numbers; the dialog closes when it returns true.
    SetupPortDialog(const DriverEntry& entry, std::function<bool(const PortValues&)> accept_values,
                    QWidget* parent = nullptr);

  private:
    void accept_settings();

    QLineEdit* interrupt_;
    QLineEdit* port_;
    QLineEdit* extra_;
    std::function<bool(const PortValues&)> accept_values_;
};

} // namespace pxports
