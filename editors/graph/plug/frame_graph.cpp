// The graph editors and the tempo map in the frame: each on the frame's editor host, with the
// frame's shared zoom; and their palettes and value dialogs for the screenshot script.
#include "frame.h"
#include "frame_editor_host.h"
#include "graph_view.h"
#include "view_plugins.h"

#include <QMdiSubWindow>

namespace virella {

namespace {

graph::GraphView* make_view(Frame& frame, graph::Kind kind, int track) {
    auto* host = new kit::FrameEditorHost(frame);
    auto* view = new graph::GraphView(*host, kind, track);
    view->frame_command = [&frame](uint16_t id) { frame.command(id); };
    // The view holds a reference to its host, so the host must outlive it. Qt emits destroyed from
    // the QObject base destructor, after the GraphView part is gone, which makes this the point to
    // free the host.
    QObject::connect(view, &QObject::destroyed, [host] { delete host; });
    return view;
}

// The open graph editor of that kind, or a new one by its command.
graph::GraphView* view_of(Frame& frame, graph::Kind kind) {
    if (kind == graph::Kind::tempo) {
        // The tempo map is one of the frame's permanent views, so it is fetched and shown rather
        // than created; the result is null if that view is not a GraphView.
        auto* v = qobject_cast<graph::GraphView*>(frame.permanent_view(2));
        if (v) v->parentWidget()->showNormal();
        return v;
    }
    auto find = [&]() -> graph::GraphView* {
        for (ViewWindow* v : frame.views())
            if (auto* g = qobject_cast<graph::GraphView*>(v); g && g->graph_kind() == kind)
                return g;
        return nullptr;
    };
    graph::GraphView* g = find();
    if (!g) {
        // Indexed by kind number minus 1, so the order must follow Kind. Tempo has returned above
        // and has no entry.
        static const uint16_t commands[] = {1114, 1113, 1115, 1112};
        frame.command(commands[int(kind) - 1]);
        // The command hands back no view, so the list is searched again; if none was opened, the
        // result stays null.
        g = find();
    }
    if (g) g->parentWidget()->showMaximized();
    return g;
}

} // namespace

ViewWindow* make_graph_editor_view(Frame& frame, int type) {
    // Types 1 to 4 are the kinds kept in track events; tempo has its own function below.
    if (type < 1 || type > 4) return nullptr;
    return make_view(frame, graph::Kind(type), track_for_new_view(frame.document().song()));
}

ViewWindow* make_tempo_map_view(Frame& frame) {
    // Tempo points come from the song's conductor and not from a track's events, so the track
    // number is simply 0.
    return make_view(frame, graph::Kind::tempo, 0);
}

bool open_graph_dialog(Frame& frame, const QString& name) {
    static const struct {
        const char* palette;
        graph::Kind kind;
    } palettes[] = {{"VEL_TOOLS", graph::Kind::velocity},
                    {"ATOUCH_TOOLS", graph::Kind::after_touch},
                    {"PBEND_TOOLS", graph::Kind::pitch_bend},
                    {"CC_TOOLS", graph::Kind::controller},
                    {"TEMPO_TOOLS", graph::Kind::tempo}};
    // Palette names are tried first and settle the kind by themselves.
    for (const auto& p : palettes) {
        if (name != QLatin1String(p.palette)) continue;
        graph::GraphView* v = view_of(frame, p.kind);
        if (!v) return false;
        v->open_palette(v->geometry().graph.topLeft() + QPoint(40, 40));
        return v->palette() != nullptr;
    }
    const bool fit = name == QLatin1String("FIT");
    // An unknown name is turned away before view_of, so it neither opens nor resizes a window.
    if (!fit && name != QLatin1String("SHIFT") && name != QLatin1String("SCALE") &&
        name != QLatin1String("LIMIT"))
        return false;
    // FIT works on tempo only; the other three dialogs are shown on the controller graph.
    graph::GraphView* v = view_of(frame, fit ? graph::Kind::tempo : graph::Kind::controller);
    return v && v->open_value_dialog(name);
}

} // namespace virella
