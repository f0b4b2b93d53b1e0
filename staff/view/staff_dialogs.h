// The staff window's small dialogs: "SCORE_OPTIONS", "RESOLUTION", "CHANNEL", "VELOCITY" and
// "PRINT". Each is a QDialog whose object name is its resource name.
#pragma once
#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace virella::staff {

struct ScoreOptions {
    bool beaming = true;
    bool limit_to_resolution = false;
    int staffs = 8;            // 2, 4, 6, 8
    uint8_t shown_channel = 0; // 0 "ALL", 1..16
};

class ScoreOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    ScoreOptionsDialog(const ScoreOptions& initial, QWidget* parent);
    ScoreOptions result_options() const;
    QCheckBox* beaming = nullptr;
    QCheckBox* limit = nullptr;
    QComboBox* staffs = nullptr;
    QComboBox* channel = nullptr;
};

// "&Automatic", "&Quarter Note" ... "S&ixtyfourth": 0 or the ticks per slot.
class ResolutionDialog : public QDialog {
    Q_OBJECT
  public:
    ResolutionDialog(uint32_t initial, uint32_t ppq, QWidget* parent);
    uint32_t resolution() const;
    QRadioButton* choice[6] = {};

  private:
    uint32_t ppq_;
};

// One number in a range ("CHANNEL" 1..16, "VELOCITY" 1..127).
class NumberDialog : public QDialog {
    Q_OBJECT
  public:
    NumberDialog(const QString& name, const QString& caption, const QString& label, int value,
                 int low, int high, QWidget* parent);
    int value() const;
    QSpinBox* spin = nullptr;
};

struct PrintOptions {
    QString title, author; // at most 40 characters each
    bool track_name = true;
    bool instrument_name = true;
    bool true_type = true;
    enum class Range { current, all, count } range = Range::current;
    int pages = 1;
    // The pages printed: 1 for the current page, 999 for all, else the count.
    int page_count() const {
        return range == Range::current ? 1 : range == Range::all ? 999 : pages;
    }
};

class PrintDialog : public QDialog {
    Q_OBJECT
  public:
    PrintDialog(const PrintOptions& initial, QWidget* parent);
    PrintOptions result_options() const;
    QLineEdit* title = nullptr;
    QLineEdit* author = nullptr;
    QCheckBox* track_name = nullptr;
    QCheckBox* instrument_name = nullptr;
    QCheckBox* true_type = nullptr;
    QRadioButton* current = nullptr;
    QRadioButton* all = nullptr;
    QRadioButton* count = nullptr;
    QSpinBox* pages = nullptr;
};

} // namespace virella::staff
