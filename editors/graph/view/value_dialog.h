// The modeless value dialogs of the graph editors: SHIFT, SCALE, LIMIT and FIT. Only one is
// open in the whole program; its OK checks the typed values and hands them to the editor.
#pragma once
#include "graph/value_tools.h"
#include "model/messages.h"

#include <QDialog>
#include <QSpinBox>

#include <functional>

namespace virella::graph {

// A spin field whose buttons step by 1 (10 with Shift) and stop at the bounds, while typing may
// go past them so that OK can refuse the value.
class BoundedSpin : public QSpinBox {
    Q_OBJECT
  public:
    BoundedSpin(int low, int high, int value, QWidget* parent);
    void stepBy(int steps) override;

  private:
    int low_, high_;
};

class ValueDialog : public QDialog {
    Q_OBJECT
  public:
    // `tool` none stands for FIT. `apply` gets the checked values (FIT: the seconds in
    // `amount`) and answers the message that refused them, or none to close.
    ValueDialog(QWidget* owner, Kind kind, ValueTool tool, const ToolValues& initial, int tempo_low,
                int tempo_high, std::function<Msg(const ToolValues&)> apply,
                std::function<void(Msg)> report);

    ValueTool tool() const { return tool_; }
    // Commands 503 (the single value) and 504 (lower, upper) from a drag over the graph.
    void set_single(int value);
    void set_pair(int lower, int upper);
    ToolValues values() const;
    // OK as its button gives it: false while the dialog stays open.
    bool press_ok();

  private:
    BoundedSpin* add_field(const char* name, const QString& label, int low, int high, int value);

    Kind kind_;
    ValueTool tool_;
    int tempo_low_, tempo_high_;
    std::function<Msg(const ToolValues&)> apply_;
    std::function<void(Msg)> report_;
    BoundedSpin* first_ = nullptr;
    BoundedSpin* second_ = nullptr;
};

// The resource name of a value tool's dialog: "SHIFT", "SCALE", "LIMIT"; "FIT" for none.
const char* dialog_name(ValueTool tool);

} // namespace virella::graph
