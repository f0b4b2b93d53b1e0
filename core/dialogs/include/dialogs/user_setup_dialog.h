// Options > User Setup (command 611, "USER_SETUP"): what happens at exit, autosave and the
// default bank-select method. Controls carry their identifiers: "check 101".."check 103",
// "edit 104", "combo 10", "button 1" (OK), "button 2" (Cancel).
#pragma once
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace virella {

struct UserSetupValues {
    bool save_layout = false;
    bool save_settings = false;
    bool autosave = false;
    unsigned interval = 5; // minutes, as typed
    int equipment = 0;     // index into the method names
};

class UserSetupDialog : public QDialog {
    Q_OBJECT
  public:
    UserSetupDialog(const UserSetupValues& values, const QStringList& methods,
                    QWidget* parent = nullptr);
    // What OK leaves; meaningful after exec() returned Accepted.
    UserSetupValues values() const;

  private:
    QCheckBox* layout_;
    QCheckBox* settings_;
    QCheckBox* autosave_;
    QLineEdit* interval_;
    QComboBox* equipment_;
};

} // namespace virella
