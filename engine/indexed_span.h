// A view of an array whose indices run over a range that may start below 0, such as the edit
// curve (-1601 .. zoomF10 + 1601 at least) and the window buffers (-2000 .. zoomF10 + 2000).
// The engine's array functions take these views, so they work on the program's arrays and on
// plain vectors in tests alike. Access outside the range is a bug; debug builds stop on it.
#pragma once

#include <cassert>
#include <type_traits>

namespace melo {

template <typename T>
class IndexedSpan {
public:
    IndexedSpan() = default;
    // `firstElement` holds index `first`; the view covers first .. last (empty when last < first).
    IndexedSpan(T* firstElement, long first, long last) : data_(firstElement), first_(first), last_(last) {}
    // Any array with first(), last() and at(i) (OffsetArray), keeping its index range.
    template <typename A, typename = decltype(std::declval<A&>().at(0L))>
    IndexedSpan(A& array) : data_(array.at(array.first())), first_(array.first()), last_(array.last()) {}
    // A mutable view also serves as a read-only one.
    template <typename U, typename = std::enable_if_t<std::is_same_v<const U, T> && !std::is_same_v<U, T>>>
    IndexedSpan(const IndexedSpan<U>& other) : data_(other.at(other.first())), first_(other.first()), last_(other.last()) {}

    long first() const { return first_; }
    long last() const { return last_; }
    bool contains(long i) const { return i >= first_ && i <= last_; }

    T& operator[](long i) const {
        assert(contains(i));
        return data_[i - first_];
    }
    // Pointer to element i, for loops over a stretch known to lie inside the range.
    T* at(long i) const { return data_ + (i - first_); }

private:
    T* data_ = nullptr;
    long first_ = 0;
    long last_ = -1;
};

}  // namespace melo
