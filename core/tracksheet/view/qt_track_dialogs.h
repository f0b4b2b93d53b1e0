// The track dialogs on the screen, each a small modal Qt dialog whose controls carry their
// identifiers as object names.
#pragma once
#include "sheet_host.h"

#include <functional>

namespace virella {

class MessagePresenter;

// Answers the TrackDialogs questions with real windows, so the calls block until the user closes
// them. File names are the exception: they are passed on to two functions supplied at
// construction, which decide how to ask.
class QtTrackDialogs : public TrackDialogs {
  public:
    using NameAsk = std::function<QString(QWidget*, const QString&, const QString&)>;
    QtTrackDialogs(MessagePresenter& presenter, NameAsk open, NameAsk save)
        : presenter_(presenter), open_(std::move(open)), save_(std::move(save)) {}
    std::optional<int> select_track(QWidget* owner, const Song& song, int preselected) override;
    std::optional<StripChoice> strip(QWidget* owner, const StripChoice& last) override;
    std::optional<LinksList> links(QWidget* owner, const LinksList& list) override;
    std::optional<int> status(QWidget* owner, int initial) override;
    std::optional<int> mode(QWidget* owner, int initial) override;
    std::optional<std::string> name(QWidget* owner, const std::string& initial) override;
    std::optional<int> port(QWidget* owner, const std::vector<std::string>& outputs,
                            int initial) override;
    std::optional<ValueChoice> value(QWidget* owner, int column, const ValueChoice& initial,
                                     int output_ports) override;
    // Passes the arguments on in the order owner, title, filter, the order that a NameAsk must
    // accept.
    QString open_name(QWidget* owner, const QString& title, const QString& filter) override {
        return open_(owner, title, filter);
    }
    QString save_name(QWidget* owner, const QString& title, const QString& filter) override {
        return save_(owner, title, filter);
    }

  private:
    // Held by reference, so the presenter must outlive this object; links() hands it to the dialog
    // it opens.
    MessagePresenter& presenter_;
    // Both must hold a callable, since calling an empty std::function throws
    // std::bad_function_call.
    NameAsk open_, save_;
};

} // namespace virella
