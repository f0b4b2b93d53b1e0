// "InstallPorts": the drivers offered and those installed, with Install, Delete and Exit.
#pragma once
#include "core/port_install.h"

#include <QWidget>

class QListWidget;
class QPushButton;

namespace pxports {

class MainWindow : public QWidget {
  public:
    MainWindow(Session& session, PortsUi& ui, QWidget* parent = nullptr);

    void fill_lists();
    void install(); // command 1
    void remove();  // command 3

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    DriverEntry* selected(QListWidget* list);

    Session& session_;
    PortsUi& ui_;
    QListWidget* offered_;   // list 4
    QListWidget* installed_; // list 5
    QPushButton* install_button_;
    QPushButton* delete_button_;
};

} // namespace pxports
