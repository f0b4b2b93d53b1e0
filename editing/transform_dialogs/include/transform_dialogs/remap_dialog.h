// "REMAP" (caption "Controller Remap"): what to turn into what. Two groups, the source and the
// destination, each of three radio buttons (a controller, after touch, pitch bend) and a list
// of the names of controllers 0..119; opening a list checks its group's controller button. OK
// while a group's controller button is checked and its list has no selection beeps and keeps
// the dialog open. Controls: radios 501..503 and list 110 for the source, radios 511..513 and
// list 120 for the destination, buttons 1 and 2.
#pragma once
#include "editing/operations.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QRadioButton;

namespace virella {

// The choice the dialog keeps from one use to the next: -1 for a list without a selection.
struct RemapChoice {
    editing::RemapKind source = editing::RemapKind::controller;
    int source_controller = -1;
    editing::RemapKind destination = editing::RemapKind::controller;
    int destination_controller = -1;
};

class RemapDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int {
        id_source = 501,
        id_source_list = 110,
        id_destination = 511,
        id_destination_list = 120
    };
    static constexpr int kListedControllers = 120;

    RemapDialog(const RemapChoice& kept, std::function<void()> beep, QWidget* parent = nullptr);
    // What the dialog shows now.
    RemapChoice choice() const;
    // The operation's parameters of a complete choice (each controller group with a selection).
    static editing::RemapParams params(const RemapChoice& c);

    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Group {
        QRadioButton* kinds[3] = {};
        QListWidget* list = nullptr;
    };
    QWidget* make_group(Group& g, const QString& title, int first_id, int list_id,
                        editing::RemapKind kind, int controller, const char* const names[3]);
    static editing::RemapKind kind_of(const Group& g);
    static bool complete(const Group& g);

    Group source_, destination_;
    std::function<void()> beep_;
};

} // namespace virella
