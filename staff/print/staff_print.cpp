/*
 * Prints one track as pages of music notation. print_pages lays out a page from a bar number,
 * draws it straight onto the printer or through a stretched bitmap, then turns the page's end tick
 * into the bar where the next page starts. make_printer must supply the printer first, and it
 * chooses between a system printer and a PDF file. A setup stored by keep_printer_setup lives in
 * one static object that later make_printer calls read.
 */
#include "staff_print.h"

#include "music_font.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace virella::staff {

namespace {

constexpr int kBitmapWidth = 854;
constexpr int kBitmapCaption = 20;
constexpr int kLargeScreenUnit = 48;

// Gathers what the layout needs from one track. A song with resolution 0 counts as 480 ticks per
// quarter, as in bar_of_tick, and the key is capped at 14 before it is narrowed to a byte.
score::TrackSource source_of(const Song& song, int track) {
    score::TrackSource src;
    src.events = song.patinfo[size_t(track)].events;
    src.meters = &song.metermap;
    src.ppq = song.songinfo.resolution ? song.songinfo.resolution : 480;
    src.key = uint8_t(std::min<int>(song.songinfo.key, 14));
    return src;
}

// strnlen stops at the field size, so a name that fills its array without a terminating zero is
// still read within bounds.
QString c_text(const char* s, size_t n) {
    return QString::fromLatin1(s, int(strnlen(s, n))).trimmed();
}

int widest_staff(const PageGeometry& page) {
    int w = 0;
    for (const SystemGeometry& s : page.systems) w = std::max(w, s.right);
    return w;
}

// The first page's texts, with the job's fonts and sizes.
void draw_headers(QPainter& p, const PrintRequest& r, const PageGeometry& page, int vertres) {
    // The right edge of the widest staff, not the paper width, places the title and author, so
    // they line up with the music.
    const int right = widest_staff(page);
    p.setPen(Qt::black);
    if (!r.options.title.isEmpty()) {
        QFont f(QStringLiteral("Times New Roman"));
        f.setBold(true);
        // The title is 3/128 of the page height: the 1114-pixel bitmap gives 3342 / 128 = 26
        // pixels. The lower bound keeps the size usable on very small pages.
        f.setPixelSize(std::max(vertres * 3 / 128, 6));
        p.setFont(f);
        const QFontMetrics fm(f, p.device());
        const int h = fm.height();
        p.drawText(QRect(right / 4, h / 2, right / 2, 2 * h + fm.leading() - h / 2),
                   Qt::AlignHCenter | Qt::AlignTop, r.options.title);
    }
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(std::max(vertres * 3 / 256, 5));
    p.setFont(small);
    const QFontMetrics fm(small, p.device());
    const int h = fm.height(), avg = fm.averageCharWidth();
    // The author and the instrument name share this line. The author's rectangle starts at its
    // top, while the drawText overload taking a point expects a baseline, hence the added ascent
    // for the names on the left.
    const int second_line = 2 * h + fm.leading();
    if (!r.options.author.isEmpty())
        p.drawText(QRect(0, second_line, right - avg, h), Qt::AlignRight | Qt::AlignTop,
                   r.options.author);
    const TrkInfo& info = r.song->trkinfo[size_t(r.track)];
    if (r.options.track_name)
        p.drawText(QPoint(avg, h + fm.ascent()), c_text(info.name, sizeof info.name));
    if (r.options.instrument_name)
        p.drawText(QPoint(avg, second_line + fm.ascent()),
                   c_text(info.instrument, sizeof info.instrument));
}

uint32_t bar_of_tick(const Song& song, uint32_t tick) {
    return ticks_to_bbt(song.metermap, song.songinfo.resolution ? song.songinfo.resolution : 480,
                        tick)
        .bar;
}

} // namespace

// The window hints leave a title bar without a close button. Cancel only sets a flag; the box
// stays open until its owner deletes it.
PrintProgress::PrintProgress(int track, const QString& device, const QString& port, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PrintDlgBox"));
    setWindowTitle(QStringLiteral("Virella"));
    setModal(false);
    auto* v = new QVBoxLayout(this);
    for (const QString& line :
         {QStringLiteral("Printing"), QStringLiteral("Track %1").arg(track + 1),
          QStringLiteral("on the %1").arg(device), QStringLiteral("connected to %1").arg(port)}) {
        auto* l = new QLabel(line, this);
        l->setAlignment(Qt::AlignHCenter);
        v->addWidget(l);
    }
    cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    v->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, [this] { aborted_ = true; });
}

// Returns what was really printed, page by page. progress may be null, and then only the page
// limit, the end of the track, a layout error or a printer failure ends the loop.
PrintResult print_pages(const PrintRequest& r, QPrinter& printer, PrintProgress* progress) {
    PrintResult out;
    const Song& song = *r.song;
    const score::TrackSource src = source_of(song, r.track);
    const int horzres = printer.width(), vertres = printer.height();
    const bool true_type = r.options.true_type;
    // TrueType: the music font's height from the page; else the screen's large font on a
    // bitmap stretched over the page.
    const int unit = true_type ? (vertres * 3 / 720) * 12 : kLargeScreenUnit;
    // The division comes before the multiplication, so the TrueType unit is a multiple of 12: a
    // height of 3300 gives 9900 / 720 = 13, then 156.
    const MusicFont font(unit);
    MusicMetrics metrics = font.metrics();
    metrics.caption = true_type ? 0 : kBitmapCaption;
    LayoutOptions layout = r.layout;
    layout.systems = kPrintSystems;
    layout.width = true_type ? horzres : kBitmapWidth;
    // 854 by 1114 pixels, from (20 + 816) * 4 / 3.
    const QSize bitmap(kBitmapWidth, (kBitmapCaption + 816) * 4 / 3);

    QPainter painter;
    // If the printer can't be started, the result has no pages and finished stays false.
    if (!painter.begin(&printer)) return out;
    uint32_t bar =
        r.options.range == PrintOptions::Range::all ? 1 : std::max<uint32_t>(r.first_bar, 1);
    int remaining = r.options.page_count();
    const Track& track = song.patinfo[size_t(r.track)];
    for (int page = 0;; ++page) {
        // The painter already stands on the first page, so a new one is requested only from the
        // second on. A refusal ends the loop but still reaches painter.end().
        if (page > 0 && !printer.newPage()) break;
        const PageGeometry geometry = layout_page(src, bar, layout, metrics);
        if (true_type) {
            if (page == 0) draw_headers(painter, r, geometry, vertres);
            paint_page(painter, geometry, font, QRect());
        } else {
            QImage image(bitmap, QImage::Format_RGB32);
            // A QImage made from a size has undefined pixels, so it must be filled before drawing.
            image.fill(Qt::white);
            QPainter ip(&image);
            if (page == 0) draw_headers(ip, r, geometry, bitmap.height());
            paint_page(ip, geometry, font, QRect());
            // The inner painter has to finish before the image is drawn onto the page.
            ip.end();
            painter.drawImage(QRect(0, 0, horzres, vertres), image);
        }
        // Counted once drawn, so a page after which the user cancels is part of the result.
        ++out.pages;
        out.first_measures.push_back(bar);
        uint32_t measures = 0;
        for (const SystemGeometry& s : geometry.systems) measures += s.line.measures;
        out.measures.push_back(measures);
        if (r.page_done) r.page_done(page);
        // Delivers a waiting click on Cancel. Without it the flag tested below could not change
        // while this loop holds the thread.
        QApplication::processEvents();
        if (geometry.error != score::LineError::none) out.error = geometry.error;
        if (progress && progress->aborted()) {
            out.cancelled = true;
            break;
        }
        --remaining;
        const uint32_t next = geometry.end_tick;
        // Printing also stops when the event found at the next page's first tick is the end
        // marker, so no empty pages follow the music.
        const uint32_t index = find_event_at(track, next);
        if (remaining <= 0 || geometry.error != score::LineError::none ||
            track.events[index].status == DATA_END)
            break;
        bar = bar_of_tick(song, next);
    }
    // Runs after a cancel too, so the pages drawn so far still form a finished document.
    out.finished = painter.end();
    return out;
}

namespace {
// set tells "nothing kept yet" from "a PDF file kept", since printer is empty in both cases.
struct KeptSetup {
    bool set = false;
    QString printer; // empty: a PDF file
    QPageLayout layout;
};
KeptSetup& kept_setup() {
    static KeptSetup kept;
    return kept;
}
} // namespace

// Stores the printer's name and page layout, not the object, so the caller may destroy the printer
// afterwards.
void keep_printer_setup(const QPrinter& printer) {
    KeptSetup& k = kept_setup();
    k.set = true;
    k.printer = printer.outputFormat() == QPrinter::PdfFormat ? QString() : printer.printerName();
    k.layout = printer.pageLayout();
}

std::unique_ptr<QPrinter> make_printer(int track) {
    const QByteArray pdf = qgetenv(kPdfVariable);
    const KeptSetup& kept = kept_setup();
    const QPrinterInfo info = kept.set && !kept.printer.isEmpty()
                                  ? QPrinterInfo::printerInfo(kept.printer)
                                  : QPrinterInfo::defaultPrinter();
    auto apply_kept = [&kept](QPrinter& printer) {
        if (kept.set) printer.setPageLayout(kept.layout);
    };
    // A system printer is used only if the environment variable is empty, the printer exists and
    // the kept choice isn't a PDF file. A kept printer that is no longer found gives a null info
    // and so falls through to the PDF branch.
    if (pdf.isEmpty() && !info.isNull() && !(kept.set && kept.printer.isEmpty())) {
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(QStringLiteral("Virella"));
        apply_kept(*printer);
        return printer;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(300);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Without the variable, track 0 goes to "Virella Track 1.pdf" in the home directory.
    printer->setOutputFileName(
        pdf.isEmpty() ? QDir::home().filePath(QStringLiteral("Virella Track %1.pdf").arg(track + 1))
                      : QString::fromLocal8Bit(pdf));
    printer->setDocName(QStringLiteral("Virella"));
    printer->setCreator(QStringLiteral("Virella"));
    // Comes after setPageSize so that a kept layout replaces the A4 default.
    apply_kept(*printer);
    return printer;
}

QString printer_device_name(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF file")
                                                         : printer.printerName();
}
QString printer_port_name(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : QStringLiteral("CUPS");
}

} // namespace virella::staff
