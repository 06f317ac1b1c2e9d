// The window of a file Python holds open, read by its descriptor.
#ifndef QUICKFP_PYTHON_DESCRIPTOR_WINDOW_H_
#define QUICKFP_PYTHON_DESCRIPTOR_WINDOW_H_

#include "file_window.h"

namespace quickfp::python {

/// ReadWindow of the open file `descriptor`, read from offset 0 and sized
/// as a file opened by its name is, the descriptor's position left where
/// it was; the descriptor stays open.
WindowRead ReadDescriptorWindow(int descriptor,
                                std::span<std::uint8_t, SampleWindow> window);

}  // namespace quickfp::python

#endif  // QUICKFP_PYTHON_DESCRIPTOR_WINDOW_H_
