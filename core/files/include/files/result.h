// What a reader or writer reports: success, and the messages to show, in order.
#pragma once
#include "model/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace virella {

struct Notice {
    Msg id = Msg::none;
    std::string text; // the message's text; for the file-error box "%s: %s"
};

struct FileResult {
    bool ok = false;
    std::vector<Notice> notices;

    bool has(Msg m) const {
        return std::any_of(notices.begin(), notices.end(),
                           [m](const Notice& n) { return n.id == m; });
    }
    // The first message, Msg::none when there is none.
    Msg first() const { return notices.empty() ? Msg::none : notices.front().id; }
    void add(Msg m) {
        if (!has(m)) notices.push_back(Notice{m, std::string(message_text(m))});
    }
    void add(Msg m, std::string text) { notices.push_back(Notice{m, std::move(text)}); }
};

inline FileResult failure(Msg m) {
    FileResult r;
    r.add(m);
    return r;
}

} // namespace virella
