// The number of threads a parallel step uses for a count asked for: the count itself, or one
// per hardware thread for 0 or less (AppState::scanThreads, the rasterizers' `threads`).
#pragma once

#include <algorithm>
#include <thread>

namespace polyknit {

inline int ThreadsToUse(int requested) {
    if (requested > 0) return requested;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace polyknit
