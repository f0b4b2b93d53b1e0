// "SYSEXEDIT", the System Exclusive Editor: the data bytes of one system-exclusive event as a
// grid of 8 rows of 16 hexadecimal cells (100..227) with their offsets (300..307), the length
// (400), the event's time (228..230), a scroll bar (231), Export (14), Import (15), Trim (16),
// Send (17), OK and Cancel. It edits a private copy: nothing reaches the song before an OK
// that the host accepts.
#pragma once
#include "model/metermap.h"
#include "sysex/sysex_data.h"

#include <QDialog>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace virella {

class SysexHost;

class SysexDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kRows = 8, kColumns = 16, kCells = kRows * kColumns;
    static constexpr int kFirstCell = 100, kFirstRowLabel = 300;

    struct Setup {
        sysex::SysexData data;
        uint32_t time = 0; // the event's time in ticks
        MeterMap meters;
        uint16_t resolution = 480;
    };
    SysexDialog(SysexHost& host, Setup setup, QWidget* parent = nullptr);

    const sysex::SysexData& data() const { return data_; }
    uint32_t first_offset() const { return first_; }
    bool changed() const { return changed_ || time_edited_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void build_grid();
    void build_fields();
    void build_buttons();
    // The 128 cells (but the one being typed into) and the row labels from the first offset.
    void refill(int typing = -1);
    void show_cell(int k);
    void show_length();
    void update_scroll_range();
    void scroll_to(int64_t offset);
    void cell_edited(int k, const QString& text);
    bool cell_key(int k, int key);
    void scrolled(int action);
    void export_file();
    void import_file();
    void trim();
    void send();
    void ok();
    // The time the fields give, when each lies within the meter of its bar.
    std::optional<uint32_t> time_from_fields() const;

    SysexHost& host_;
    sysex::SysexData data_;
    uint32_t time_;
    MeterMap meters_;
    uint16_t resolution_;
    uint32_t first_ = 0;    // offset shown in the first row, a multiple of 16
    int last_focused_ = -1; // the cell (0..127) that last had the focus
    bool changed_ = false;
    bool time_edited_ = false;
    std::array<QLineEdit*, kCells> cells_{};
    std::array<QLabel*, kRows> row_labels_{};
    QLabel* length_ = nullptr;
    std::array<QLineEdit*, 3> time_fields_{};
    QScrollBar* scroll_ = nullptr;
};

} // namespace virella
