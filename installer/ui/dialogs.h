// Install's four dialogs. Every control carries its identifier as its object name.
#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ProgressMeter;

namespace installer {

// Dialog 1: the installation path (edit 101), Install (1) and Quit (2).
class WelcomeDialog : public QDialog {
  public:
    WelcomeDialog(const QString& caption, const QString& proposed, QWidget* parent = nullptr);
    QString path() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* edit_;
};

// Dialog 2: the disk's label (102), the source directory (edit 105), Ok (1) and Cancel (2).
class DiskDialog : public QDialog {
  public:
    DiskDialog(const QString& caption, const QString& label, const QString& source,
               QWidget* parent = nullptr);
    QString directory() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* edit_;
};

// Dialog 3, modeless: lines 103 and 104, the meter (100) and Cancel (2). Cancel, Enter or
// Escape ask confirm(); a yes disables Cancel, which the working loops read.
class ProgressDialog : public QDialog {
  public:
    ProgressDialog(const QString& caption, ProgressMeter* meter, std::function<bool()> confirm);
    void reset();
    void set_line(int control, const QString& text);
    ProgressMeter* meter() const { return meter_; }
    bool cancelled() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    QLabel* line103_;
    QLabel* line104_;
    ProgressMeter* meter_;
    QPushButton* cancel_;
    std::function<bool()> confirm_;
};

// Dialog 4, "Late Breaking Information": README.TXT read-only in edit 101, and Done (1).
class ReadmeDialog : public QDialog {
  public:
    ReadmeDialog(const QString& caption, const QString& text, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace installer
