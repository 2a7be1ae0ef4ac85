// Inside the platform layer: the one way the game's files are opened.
#pragma once

#include <sys/types.h>

namespace plat {

// Opens `name` only when it is a regular file, without waiting on a FIFO's
// other end; anything else is closed again at once and fails (-1, errno
// EINVAL) as if it could not be opened. `flags` must not truncate.
int openRegularFile(const char* name, int flags, mode_t mode);

}  // namespace plat
