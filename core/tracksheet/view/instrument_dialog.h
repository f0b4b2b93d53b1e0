// The Instruments dialog "TRKINSTRUMENT" ("Instrument Name"): applies a named instrument to the
// selected tracks, auditions it, and keeps the instrument database. Tracks change only on an
// OK that every question has let through; Cancel puts back only what the dialog itself did.
#pragma once
#include "instruments/instrument_db.h"
#include "tracksheet/instrument_apply.h"

#include <QDialog>
#include <QStringList>
#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace virella {

class MessagePresenter;
class SongDocument;

class InstrumentHost {
  public:
    virtual ~InstrumentHost() = default;
    virtual SongDocument& document() = 0;
    virtual MessagePresenter& presenter() = 0;
    virtual InstrumentDb& database() = 0;
    virtual std::vector<std::string> method_names() = 0;
    virtual int output_ports() = 0;
    virtual int default_method() = 0;
    // The bank select and then the program change of an instrument, on its port and channel.
    virtual void audition(const TrkInfo& as_track) = 0;
    // Database files to offer, and where a database of a name is read and written.
    virtual QStringList database_files() = 0;
    virtual std::string read_path(const std::string& name) = 0;
    virtual std::string write_path(const std::string& name) = 0;
    virtual void file_error(const std::string& text) = 0;
    virtual void tracks_changed() = 0; // input routing after the tracks changed
};

class InstrumentDialog : public QDialog {
    Q_OBJECT
  public:
    InstrumentDialog(InstrumentHost& host, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

    InstrumentFields fields() const;
    void choose_line(int row);
    void choose_method(int index);
    void choose_file(const QString& name);
    void delete_clicked();
    void new_clicked();
    void save_clicked();

  private:
    void build();
    void refill_list();
    void show_fields(const InstrumentFields& f);
    void name_typed(const QString& text);
    void set_track_method(int method);
    bool out_of_range(QSpinBox* field);
    void save_database();

    InstrumentHost& host_;
    std::vector<int> tracks_;
    std::map<int, uint8_t> method_before_; // methods the dialog changed, as they were
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* equipment_ = nullptr;
    QComboBox* file_ = nullptr;
    QSpinBox *port_ = nullptr, *channel_ = nullptr, *bank_ = nullptr, *patch_ = nullptr;
    QCheckBox *channel_on_ = nullptr, *bank_on_ = nullptr, *patch_on_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace virella
