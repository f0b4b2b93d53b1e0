// Printing a track as notation: pages of five systems (ten staffs) laid out across the page,
// the title, author, track and instrument names on the first page, a modeless progress box
// whose Cancel stops after the current page. The printer is the system's default (CUPS) one,
// or a PDF file when there is none or when VIRELLA_PRINT_PDF names one.
#pragma once
#include "staff_dialogs.h"
#include "staff_layout.h"

#include <model/song.h>

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QLabel;
class QPushButton;

namespace virella::staff {

inline constexpr int kPrintSystems = 5;
// The environment variable that sends printing to a PDF file of that name.
inline constexpr const char* kPdfVariable = "VIRELLA_PRINT_PDF";

// The modeless progress box "PrintDlgBox".
class PrintProgress : public QDialog {
    Q_OBJECT
  public:
    PrintProgress(int track, const QString& device, const QString& port, QWidget* parent);
    bool aborted() const { return aborted_; }
    QPushButton* cancel = nullptr;

  private:
    bool aborted_ = false;
};

struct PrintRequest {
    const Song* song = nullptr;
    int track = 0;
    LayoutOptions layout; // resolution, channel, beaming, limit; systems and width are set here
    PrintOptions options;
    uint32_t first_bar = 1; // the current page's first measure; "All Pages" starts at 1
    // After each page is drawn, before the next begins (tests press Cancel here).
    std::function<void(int page)> page_done;
};

struct PrintResult {
    int pages = 0;
    std::vector<uint32_t> first_measures; // of each page printed
    std::vector<uint32_t> measures;       // on each page printed
    bool cancelled = false;
    bool finished = false; // the document was ended
    score::LineError error = score::LineError::none;
};

// Draws the pages onto a printer that is ready (a PDF file or a real printer).
PrintResult print_pages(const PrintRequest& request, QPrinter& printer, PrintProgress* progress);

// The printer to use: the default system printer, else a PDF file; the file name chosen when
// VIRELLA_PRINT_PDF is set (it wins over any printer) or else beside the home directory.
// A printer chosen in Printer Setup (its name, page size and orientation) is kept for the run
// and applied to every printer made after it.
std::unique_ptr<QPrinter> make_printer(int track);
void keep_printer_setup(const QPrinter& printer);
QString printer_device_name(const QPrinter& printer);
QString printer_port_name(const QPrinter& printer);

} // namespace virella::staff
