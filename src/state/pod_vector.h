// PodVector: a growable array of trivially copyable rows for the large tables (corners, the
// vector pool). It grows with realloc, which for large blocks moves the pages instead of
// copying them, so growing never holds the old and the new array at once, and untouched
// capacity costs no memory. The interface is the part of std::vector the tables use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace polyknit {

template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodVector() = default;
    ~PodVector() { std::free(data_); }
    PodVector(const PodVector& other) { *this = other; }
    PodVector& operator=(const PodVector& other) {
        if (this != &other) {
            clear();
            append(other.data_, other.size_);
        }
        return *this;
    }
    PodVector(PodVector&& other) noexcept { swap(other); }
    PodVector& operator=(PodVector&& other) noexcept {
        swap(other);
        return *this;
    }
    void swap(PodVector& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T* first, std::size_t count) {
        if (count == 0) return;
        if (size_ + count > capacity_) Grow(size_ + count);
        std::memcpy(static_cast<void*>(data_ + size_), first, count * sizeof(T));
        size_ += count;
    }
    // New rows are value-initialised (zero for plain rows without default member values).
    void resize(std::size_t count, const T& value = T{}) {
        if (count > capacity_) Reallocate(count);
        for (std::size_t i = size_; i < count; ++i) data_[i] = value;
        size_ = count;
    }
    // Makes the array `count` rows long without writing the new rows: for a caller that has
    // written them already (through data(), within the capacity) or writes every one next.
    void resize_for_overwrite(std::size_t count) {
        if (count > capacity_) Reallocate(count);
        size_ = count;
    }
    void assign(std::size_t count, const T& value) {
        clear();
        resize(count, value);
    }
    void reserve(std::size_t count) {
        if (count > capacity_) Reallocate(count);
    }
    void clear() { size_ = 0; }
    // For a table read all over rather than front to back (a hash table, a remap): asks for
    // 2 MiB pages for its capacity, where the system gives them on request, so that its reads
    // do not each need a page-table walk. Best called right after reserve, before the rows
    // are first written.
    void AdviseLargePages() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t kPage = 4096;
        const std::size_t bytes = capacity_ * sizeof(T);
        if (bytes < (std::size_t{4} << 20)) return;  // a few pages: not worth a call
        const auto begin = (reinterpret_cast<std::uintptr_t>(data_) + kPage - 1) & ~(kPage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(data_) + bytes) & ~(kPage - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }
    // Gives the memory back.
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    void Grow(std::size_t needed) {
        std::size_t next = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
        Reallocate(next < needed ? needed : next);
    }
    void Reallocate(std::size_t count) {
        void* p = std::realloc(static_cast<void*>(data_), count * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = count;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace polyknit
