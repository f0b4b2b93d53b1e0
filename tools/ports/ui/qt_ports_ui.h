// The dialogs and message boxes an install or a removal asks through.
#pragma once
#include "core/port_install.h"

class QWidget;

namespace pxports {

class QtPortsUi : public PortsUi {
  public:
    explicit QtPortsUi(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    void error(const std::string& text) override;
    bool ask(const std::string& text) override;
    std::optional<std::string> ask_directory(const std::string& current,
                                             const std::string& looking_for) override;

  private:
    QWidget* parent_;
};

} // namespace pxports
