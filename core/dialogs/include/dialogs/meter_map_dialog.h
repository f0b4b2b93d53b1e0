// The modal "METERMAP" dialog (caption "Meter Map"): list 372, one line "%-4d\t%d/%d" per
// meter-map entry, and "&Edit" (10), "&Add" (12), "&Delete" (9), "&New" (13), "OK" (1). Every
// change goes to the song at once through the host, so however the dialog closes the song
// stays changed. Edit and Add run the "METER" and "METERMAPEDIT" entry dialogs.
#pragma once
#include "dialogs/conductor_host.h"
#include "dialogs/message_presenter.h"

#include <QDialog>
#include <functional>

class QListWidget;

namespace virella {

class MeterMapDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int { id_list = 372, id_delete = 9, id_edit = 10, id_add = 12, id_new = 13 };

    // The entry dialogs, so that a program's tests can answer them; the defaults run them
    // modally. Each returns 1 after OK and leaves the values it gathered in its dialog.
    struct EntryDialogs {
        std::function<int(class MeterDialog&, QWidget*)> meter;
        std::function<int(class MeterMapEditDialog&, QWidget*)> add;
    };

    MeterMapDialog(ConductorHost& host, MessagePresenter& presenter, QWidget* parent = nullptr);
    void set_entry_dialogs(EntryDialogs dialogs) { entry_ = std::move(dialogs); }

    QListWidget* list() const { return list_; }
    // The line of one entry, as the list shows it.
    static QString line_of(const MeterEntry& entry);

  public slots:
    void edit_pressed();
    void add_pressed();
    void delete_pressed();
    void new_pressed();

  private:
    void fill();
    void report(Msg msg);

    ConductorHost& host_;
    MessagePresenter& presenter_;
    EntryDialogs entry_;
    QListWidget* list_ = nullptr;
};

} // namespace virella
