#include "meter.h"

#include <QPainter>

namespace {

// A sunken bar filled from the left, with the percentage in its middle.
class Meter final : public ProgressMeter {
  public:
    explicit Meter(QWidget* parent) : ProgressMeter(parent) {
        setObjectName("meter");
        setMinimumSize(200, 20);
    }
    void set_total(int total) override {
        total_ = total < 0 ? 0 : total;
        update();
    }
    void set_position(int position) override {
        position_ = position < 0 ? 0 : position;
        update();
    }
    int total() const override { return total_; }
    int position() const override { return position_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, palette().base());
        // A position past the total shows as full rather than spilling over.
        const int percent = total_ > 0 ? std::min(100, int(int64_t(position_) * 100 / total_)) : 0;
        QRect filled = r;
        filled.setWidth(r.width() * percent / 100);
        p.fillRect(filled, palette().highlight());
        p.setPen(palette().text().color());
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, QString::number(percent) + "%");
    }

  private:
    int total_ = 0, position_ = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) ProgressMeter*
virella_meter_create(QWidget* parent) {
    return new Meter(parent);
}
