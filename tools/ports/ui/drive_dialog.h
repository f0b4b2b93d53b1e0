// "DriveDialog": the folder that holds the file being looked for ("PXPORTS.INF", or a driver).
#pragma once
#include <QDialog>

class QLineEdit;

namespace pxports {

class DriveDialog : public QDialog {
  public:
    DriveDialog(const QString& directory, const QString& looking_for, QWidget* parent = nullptr);
    // The folder accepted, made absolute.
    QString directory() const { return accepted_; }

  private:
    void ok();

    QLineEdit* edit_;
    QString looking_for_;
    QString accepted_;
};

} // namespace pxports
