// The MIDIATOR model question: which model is on the serial port, and so how many outputs.
#pragma once

namespace pxkey {
// Shows "ModelDial" and returns the output count of the model chosen (1, 3 or 4).
int ask_model();
} // namespace pxkey
