// Memory a redraw needs again on the next one.
//
// A redraw of a large model works in arrays of many megabytes. Allocated afresh each time, they
// come back from the system as new pages, and faulting them in costs as much as a good part of
// the drawing; kept between redraws (one per thread, as a thread_local), they are warm.
#pragma once

#include <cstddef>
#include <memory>

namespace polyknit {

// An array of T (trivially constructible: what it holds is left as it was) that follows the size
// asked for: it grows when more is needed and is given back when less than a quarter of it is,
// so a small model after a large one does not keep the large one's memory.
template <class T>
class ScratchArray {
  public:
    T* Get(std::size_t count) {
        if (count > capacity_ || count < capacity_ / 4) {
            data_.reset();  // before the new one, so that only one is held at a time
            data_.reset(new T[count]);
            capacity_ = count;
        }
        return data_.get();
    }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

}  // namespace polyknit
