// The keyboard buffer: the last 16 keys typed and not yet read, oldest first. When it is
// full a new key pushes out the oldest one, so a program that stops reading for a while
// finds the most recent keys.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace melo::sdl {

class KeyBuffer {
public:
    static constexpr std::size_t kCapacity = 16;

    void push(std::string entry) {
        if (entry.empty()) return;
        if (entries_.size() == kCapacity) entries_.pop_front();
        entries_.push_back(std::move(entry));
    }
    // The oldest entry, removed; "" when empty.
    std::string pop() {
        if (entries_.empty()) return "";
        std::string entry = std::move(entries_.front());
        entries_.pop_front();
        return entry;
    }
    bool empty() const { return entries_.empty(); }

private:
    std::deque<std::string> entries_;
};

}  // namespace melo::sdl
