// The Edit menu's commands Quantize, Swing, Humanize, Slide, Length, Rechannel, Retrograde, Transpose and Remap.
#include "frame.h"

namespace virella {

void Frame::add_transform_handlers() {}

} // namespace virella
