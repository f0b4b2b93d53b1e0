// The "REGIONS" dialog ("Region Edit"): the marked regions as a two-column list "&From" / "To",
// one line "bar:beat:tick<tab>bar:beat:tick" per region, and "&Add", "&Edit", "&Delete" and
// "OK". Every change goes to the region list at once and is announced through the host.
#pragma once
#include "dialogs/message_presenter.h"
#include "editing/regions.h"
#include "model/song.h"

#include <QDialog>
#include <functional>

class QListWidget;

namespace virella::region_dialogs {

struct RegionHost {
    const Song& song;
    editing::RegionList& regions;
    MessagePresenter& presenter;
    std::function<void()> beep;
    std::function<void()> changed; // the region list changed: the views redraw
};

class RegionsDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int { id_list = 101, id_add = 102, id_edit = 103, id_delete = 104 };

    explicit RegionsDialog(RegionHost host, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The line of region i, as the list shows it.
    QString line_of(int index) const;

  public slots:
    void add_pressed();
    void edit_pressed();
    void delete_pressed();

  private:
    void fill();

    RegionHost host_;
    QListWidget* list_ = nullptr;
};

} // namespace virella::region_dialogs
