// The library's load-time entry: each platform's back end calls
// record_module_handle with the library's own handle when the library is
// attached to the process (and, where the platform reports it, to a thread).
#pragma once

namespace voxkiln {
void record_module_handle(void* handle);
}  // namespace voxkiln
