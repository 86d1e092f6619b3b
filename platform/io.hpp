#pragma once
// Writing a whole buffer to a descriptor, with nothing that is not async-signal-safe.

#include <cstddef>

namespace platform {

// Writes all `n` bytes of `data` to `fd`, through interrupted calls and, on a descriptor that
// does not block, through a full buffer (waiting until it takes more). False when a write
// fails otherwise or writes nothing; some bytes may have gone by then.
bool write_all(int fd, const void* data, size_t n);

}  // namespace platform
