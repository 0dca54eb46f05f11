// PodVector: a growable array of trivially copyable rows for the large tables (corners, the
// vector pool). It grows with realloc, which for large blocks moves the pages instead of
// copying them, so growing never holds the old and the new array at once, and untouched
// capacity costs no memory. A large array (256 KiB and more) begun on a thread of the parallel
// steps (MapLargeArraysHere) is mapped from the system itself instead, grows by moving its
// pages (mremap) and goes back to the system when freed, whichever thread frees it: the
// allocator would keep such a table in that thread's own arena, where the tables that the next
// steps make on the calling thread cannot reuse it. The interface is the part of std::vector
// the tables use.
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

// Large arrays are mapped only on Linux, and not under AddressSanitizer, which checks the
// bounds of the allocator's blocks only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYKNIT_POD_VECTOR_UNMAPPED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POLYKNIT_POD_VECTOR_UNMAPPED
#endif
#if defined(__linux__) && !defined(POLYKNIT_POD_VECTOR_UNMAPPED)
#define POLYKNIT_POD_VECTOR_MAPS 1
#else
#define POLYKNIT_POD_VECTOR_MAPS 0
#endif

namespace polyknit {

namespace pod_vector {
inline thread_local bool tMapsLargeArrays = false;
}  // namespace pod_vector

// Large arrays begun on the calling thread from now on are mapped (see above).
inline void MapLargeArraysHere() { pod_vector::tMapsLargeArrays = true; }

template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodVector() = default;
    ~PodVector() { Free(); }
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
        std::swap(mapped_, other.mapped_);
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
        Free();
        data_ = nullptr;
        size_ = capacity_ = 0;
        mapped_ = false;
    }

  private:
    void Grow(std::size_t needed) {
        std::size_t next = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
        Reallocate(next < needed ? needed : next);
    }
    static constexpr std::size_t kMappedBytes = 256 << 10;
    // Mapped lengths in whole 4 KiB steps; the system rounds every length of the same array
    // up to its own page size alike, so mmap, mremap and munmap agree on it.
    static constexpr std::size_t kMapStep = 4096;
    static std::size_t MappedBytes(std::size_t count) {
        return (count * sizeof(T) + kMapStep - 1) / kMapStep * kMapStep;
    }

    void Reallocate(std::size_t count) {
#if POLYKNIT_POD_VECTOR_MAPS
        if (mapped_ || (pod_vector::tMapsLargeArrays && count * sizeof(T) >= kMappedBytes)) {
            void* p = nullptr;
            if (mapped_) {
                p = ::mremap(static_cast<void*>(data_), MappedBytes(capacity_), MappedBytes(count),
                             MREMAP_MAYMOVE);
            } else {
                p = ::mmap(nullptr, MappedBytes(count), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p != MAP_FAILED && data_ != nullptr) {
                    std::memcpy(p, static_cast<const void*>(data_), size_ * sizeof(T));
                    std::free(data_);
                }
            }
            if (p == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<T*>(p);
            capacity_ = count;
            mapped_ = true;
            return;
        }
#endif
        void* p = std::realloc(static_cast<void*>(data_), count * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = count;
    }
    void Free() {
        if (data_ == nullptr) return;
#if POLYKNIT_POD_VECTOR_MAPS
        if (mapped_) {
            ::munmap(static_cast<void*>(data_), MappedBytes(capacity_));
            return;
        }
#endif
        std::free(data_);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;  // data_ is a mapping of MappedBytes(capacity_)
};

}  // namespace polyknit
