// The sheet's channel separation is the editing folder's, shared with the recorder.
#include "tracksheet/separate_adapter.h"

#include "editing/track_ops.h"

namespace virella {

int separate_channels(Song& song, const std::vector<Event>& events, int first) {
    return int(editing::separate_channels(song, events, first).size());
}

} // namespace virella
