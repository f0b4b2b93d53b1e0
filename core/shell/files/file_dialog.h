// The file dialogs: the song dialogs ("SongOpen", with the format radios) and the plain ones
// for layout, setup and mute-map files. Controls, by identifier as object name: name edit
// "edit 490", files "listbox 470", directories "listbox 471", current directory "static 472",
// "button 1" (OK), "button 2" (Cancel), and in the song dialogs "radio 480" (song) and
// "radio 481" (MIDI file).
#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace virella {

struct FileRequest {
    QString template_name = "SongOpen";
    QString caption;
    bool save = false;
    bool song = false;       // the format radios
    QString filter;          // "*.SNG"
    QString default_name;    // save dialogs: shown in the name edit
    QString* remembered_dir; // the family's directory: where it opens, updated as it moves
};

struct FileDialogResult {
    bool ok = false;
    QString name; // the file-name part as typed or picked, the extension appended when added
    QString path; // the full path
    bool existed = false; // save dialogs: the file was there already
};

// Song filters of the format radios.
inline const QString kSongFilter = QStringLiteral("*.SNG");
inline const QString kMidiFilter = QStringLiteral("*.MID");

class FileDialog : public QDialog {
    Q_OBJECT
  public:
    enum : int {
        id_files = 470,
        id_dirs = 471,
        id_current = 472,
        id_song = 480,
        id_midi = 481,
        id_name = 490,
    };

    FileDialog(const FileRequest& request, QWidget* parent = nullptr);

    FileDialogResult file_result() const { return result_; }
    QString directory() const { return dir_; }
    QString filter() const { return filter_; }
    QString pattern() const { return pattern_; }
    int beeps() const { return beeps_; }

    // The controls, for the program's tests.
    QLineEdit* name_edit() const { return edit_; }
    QListWidget* files() const { return files_; }
    QListWidget* dirs() const { return dirs_; }

    void accept() override; // OK: acts on the name as the dialog's rules say

  private:
    void build();
    void change_directory(const QString& dir);
    void list_directories();
    void list_files();
    void choose_format(bool midi);
    void file_selected();
    void dir_selected();
    void dir_activated(QListWidgetItem* item);
    void apply_pattern(const QString& typed);
    bool accept_open(const QString& typed);
    bool accept_save(const QString& typed);
    void refuse();

    FileRequest request_;
    QString dir_;     // the current directory shown in 472
    QString filter_;  // set at opening or by the radios; gives the default extension
    QString pattern_; // the files listed: the filter or a pattern typed into the name
    FileDialogResult result_;
    int beeps_ = 0;
    QLineEdit* edit_ = nullptr;
    QListWidget* files_ = nullptr;
    QListWidget* dirs_ = nullptr;
    QLabel* current_ = nullptr;
    QPushButton* ok_ = nullptr;
    QRadioButton* song_radio_ = nullptr;
    QRadioButton* midi_radio_ = nullptr;
};

} // namespace virella
