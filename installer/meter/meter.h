// The progress meter: a control that shows a position out of a total. It lives in its own
// library (libmeter.so) beside the installer, which loads it at start-up.
#pragma once
#include <QWidget>

class ProgressMeter : public QWidget {
  public:
    using QWidget::QWidget;
    ~ProgressMeter() override = default;
    virtual void set_total(int total) = 0;
    virtual void set_position(int position) = 0;
    virtual int total() const = 0;
    virtual int position() const = 0;
};

// The library's one entry point, looked up by name.
extern "C" ProgressMeter* virella_meter_create(QWidget* parent);
using MeterCreate = ProgressMeter* (*)(QWidget*);
constexpr const char* meter_create_symbol = "virella_meter_create";
