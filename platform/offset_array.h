// An array whose indices run from a lower bound that may be negative, such as the window
// buffers (-2000 .. zoomF10 + 2000) and the filtered track (-500 .. sampleCount + 500).
// Access outside the range is a bug; debug builds stop on it.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace melo {

template <typename T>
class OffsetArray {
public:
    OffsetArray() = default;
    OffsetArray(long first, long last, T value = T{}) { reset(first, last, value); }

    // Makes the valid indices first..last (empty when last < first), every element `value`.
    void reset(long first, long last, T value = T{}) {
        first_ = first;
        data_.assign(last >= first ? static_cast<std::size_t>(last - first + 1) : 0, value);
    }

    long first() const { return first_; }
    long last() const { return first_ + static_cast<long>(data_.size()) - 1; }
    std::size_t size() const { return data_.size(); }
    bool contains(long i) const { return i >= first_ && i <= last(); }

    T& operator[](long i) {
        assert(contains(i));
        return data_[static_cast<std::size_t>(i - first_)];
    }
    const T& operator[](long i) const {
        assert(contains(i));
        return data_[static_cast<std::size_t>(i - first_)];
    }

    // Pointer to element i, for loops that run over a contiguous stretch.
    T* at(long i) { return data_.data() + (i - first_); }
    const T* at(long i) const { return data_.data() + (i - first_); }

    void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

private:
    long first_ = 0;
    std::vector<T> data_;
};

}  // namespace melo
