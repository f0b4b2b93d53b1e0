/*
 * Shows two columns of ten check boxes, one for inputs and one for outputs, and stores the ticks
 * as one key per device. fill_group builds a column, takes each starting tick from device_used and
 * returns how many boxes stand for real devices. store() reads back just that many, so the
 * disabled boxes do not reach the file. A box's place in its list is the device number, which ties
 * both steps together.
 */
#include "device_dialog.h"

#include "prefs_settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pxprefs {

namespace {

// The ten boxes of one side: a device's product name where it could be read, "Unused" (and
// disabled) where there is no device.
int fill_group(QGroupBox* group, int first_id, const std::vector<pxmpc::DeviceEntry>& devices,
               std::vector<QCheckBox*>& boxes, bool input) {
    auto* column = new QVBoxLayout(group);
    // With 12 devices this is 10 and the last two get no box; with 3 it is 3 and seven boxes stay
    // disabled.
    const int shown = int(std::min(devices.size(), size_t(max_shown_devices)));
    for (int n = 0; n < max_shown_devices; ++n) {
        auto* box = new QCheckBox(QStringLiteral("Unused"), group);
        // Input device 3 becomes "check 203" and output device 3 "check 303", so the names differ
        // between the sides.
        box->setObjectName(QStringLiteral("check %1").arg(first_id + n));
        if (n < shown) {
            // A device without a readable name keeps the text "Unused", but its box stays enabled
            // and can be ticked.
            if (devices[size_t(n)].named)
                box->setText(QString::fromStdString(devices[size_t(n)].name));
            box->setChecked(device_used(input, n));
        } else {
            box->setEnabled(false);
        }
        column->addWidget(box);
        // Unused boxes are added too, which keeps index and device number equal.
        boxes.push_back(box);
    }
    return shown;
}

QPushButton* make_button(const QString& text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("button %1").arg(id));
    return b;
}

} // namespace

DeviceDialog::DeviceDialog(const std::vector<pxmpc::DeviceEntry>& inputs,
                           const std::vector<pxmpc::DeviceEntry>& outputs, Presenter& presenter,
                           QWidget* parent)
    : QDialog(parent), presenter_(presenter) {
    setObjectName(QStringLiteral("PXMMELIST"));
    setWindowTitle(QStringLiteral("Multimedia Drivers to Use"));
    setModal(true);
    auto* in_group = new QGroupBox(QStringLiteral("Active MME &Input Ports"), this);
    auto* out_group = new QGroupBox(QStringLiteral("Active MME &Output Ports"), this);
    in_group->setObjectName(QStringLiteral("group inputs"));
    out_group->setObjectName(QStringLiteral("group outputs"));
    shown_inputs_ = fill_group(in_group, first_input_id, inputs, input_boxes_, true);
    shown_outputs_ = fill_group(out_group, first_output_id, outputs, output_boxes_, false);

    auto* store_button = make_button(QStringLiteral("&Store"), store_id, this);
    auto* cancel_button = make_button(QStringLiteral("&Cancel"), cancel_id, this);
    store_button->setDefault(true);
    connect(store_button, &QPushButton::clicked, this, &DeviceDialog::store);
    // Cancel closes without calling store_devices, so the keys stay untouched.
    connect(cancel_button, &QPushButton::clicked, this, [this] { done(0); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(in_group);
    groups->addWidget(out_group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(store_button);
    buttons->addWidget(cancel_button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
}

void DeviceDialog::store() {
    std::vector<bool> ins, outs;
    for (int n = 0; n < shown_inputs_; ++n) ins.push_back(input_boxes_[size_t(n)]->isChecked());
    for (int n = 0; n < shown_outputs_; ++n) outs.push_back(output_boxes_[size_t(n)]->isChecked());
    // After a failed write the dialog stays open with its ticks, so the user can try again or
    // cancel.
    if (!store_devices(ins, outs)) {
        presenter_.error(this, store_failure_message(), QString::fromLatin1(error_caption));
        return;
    }
    done(1);
}

} // namespace pxprefs
