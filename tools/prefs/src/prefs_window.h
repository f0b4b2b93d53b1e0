// "PXPREF", the preferences program's main window: the tick period and the fast-forward
// multiplier with their wrapping spin buttons, the multimedia timer check box, and the buttons
// that open the device dialog, store the keys and end the program.
#pragma once
#include "mpc/mpc_devices.h"
#include "prefs_settings.h"
#include "presenter.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pxprefs {

class DeviceDialog;

struct DeviceLists {
    std::vector<pxmpc::DeviceEntry> inputs, outputs;
};
using DeviceLister = std::function<DeviceLists()>;
// The devices the multimedia port driver sees on this machine.
DeviceLists driver_devices();

class PrefsWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PrefsWindow(Presenter& presenter, DeviceLister devices = driver_devices,
                         QWidget* parent = nullptr);
    ~PrefsWindow() override;

    // What the window holds: always in range, whatever the edits show meanwhile.
    Preferences preferences() const;
    // Enables "&MME Setup", reads the keys into the controls and focuses the tick rate. Done
    // whenever the window is activated, unless it holds changes not yet stored.
    void load();
    bool unsaved() const;
    // The device dialog over this window with the devices of the moment, not yet shown.
    std::unique_ptr<DeviceDialog> make_device_dialog();

    // The controls whose Tab and Shift+Tab go round this list.
    static constexpr int tab_order[] = {105, 106, 11, 10, 12};

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    struct Field {
        QLineEdit* edit;
        int* value;
        int low, high;
        const char* message;
    };
    void build();
    void step(int id);
    // Takes the edit's text as the new value, or refuses it and shows the last good value.
    void commit(Field& f);
    void store();
    void open_devices();
    QWidget* control(int id) const;
    void tab(QWidget* from, bool back);

    Presenter& presenter_;
    DeviceLister devices_;
    int ticks_ = default_ticks, fast_ = default_fast;
    Preferences loaded_;
    QCheckBox* multimedia_ = nullptr;
    QPushButton* devices_button_ = nullptr;
    Field tick_field_{}, fast_field_{};
};

} // namespace pxprefs
