// "PXMMELIST": which multimedia MIDI devices the multimedia port driver may use, up to ten a
// side, stored as the "MMDExclude<n>" keys of both device sections.
#pragma once
#include "mpc/mpc_devices.h"
#include "presenter.h"

#include <QDialog>
#include <vector>

class QCheckBox;

namespace pxprefs {

class DeviceDialog : public QDialog {
    Q_OBJECT
  public:
    // The device lists as the driver sees them; only the first ten of each are shown.
    DeviceDialog(const std::vector<pxmpc::DeviceEntry>& inputs,
                 const std::vector<pxmpc::DeviceEntry>& outputs, Presenter& presenter,
                 QWidget* parent = nullptr);

    static constexpr int first_input_id = 200;
    static constexpr int first_output_id = 300;
    static constexpr int store_id = 10;
    static constexpr int cancel_id = 2;

  private:
    void store();

    Presenter& presenter_;
    std::vector<QCheckBox*> input_boxes_, output_boxes_;
    int shown_inputs_ = 0, shown_outputs_ = 0;
};

} // namespace pxprefs
