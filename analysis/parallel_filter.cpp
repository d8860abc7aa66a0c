/*
 * Splits a filtering job into blocks that threads claim in order but may finish in any order. The
 * mutex guards the claim position, the done flags and the stop and pause state, while filtering
 * runs outside it on output ranges that do not overlap. A finished block counts as progress only
 * once the blocks before it are finished too.
 */
#include "analysis/parallel_filter.h"

#include <algorithm>
#include <system_error>

#include "platform/processor_count.h"

namespace melo {

int defaultFilterThreadCount() { return usableProcessorCount(); }

// The buffers and the kernel are not copied, so they must outlive this object.
FilterWorkers::FilterWorkers(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                             int threads)
    : centre_(centre), out_(out), count_(std::max(count, 0L)), kernel_(kernel) {
    const long blocks = (count_ + kFilterBlockOutputs - 1) / kFilterBlockOutputs;
    // Sized before the first thread starts, because a worker may finish a block while the
    // constructor is still running.
    blockDone_.assign(static_cast<std::size_t>(blocks), false);
    const long wanted = std::min<long>(std::max(threads, 1), blocks);
    threads_.reserve(static_cast<std::size_t>(wanted));
    for (long i = 0; i < wanted; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // go on with the threads that did start, or inline
        }
    }
}

FilterWorkers::~FilterWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool FilterWorkers::claimBlock(long& first, long& length) {
    if (stop_ || nextFirst_ >= count_) return false;
    first = nextFirst_;
    length = std::min(kFilterBlockOutputs, count_ - first);
    nextFirst_ += length;
    // Raised under the same lock as the claim, so pause() cannot see zero while a claimed block is
    // yet to be computed.
    ++busy_;
    return true;
}

void FilterWorkers::finishBlock(long first) {
    blockDone_[static_cast<std::size_t>(first / kFilterBlockOutputs)] = true;
    // With blocks 0 and 2 done, done_ stays at 16384; finishing block 1 then carries it past block
    // 2 as well.
    while (done_ < count_ && blockDone_[static_cast<std::size_t>(done_ / kFilterBlockOutputs)])
        done_ = std::min(done_ + kFilterBlockOutputs, count_);
}

void FilterWorkers::computeBlock(long first, long length) {
    filterSamples(centre_ + first, out_ + first, length, kernel_);
}

void FilterWorkers::work() {
    for (;;) {
        long first = 0, length = 0;
        {
            std::unique_lock lock(mutex_);
            workCv_.wait(lock, [this] { return stop_ || !paused_; });
            if (!claimBlock(first, length)) return;
        }
        bool failed = false;
        try {
            computeBlock(first, length);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            // The failed block stays unmarked, so done_ can never pass it, and the other workers
            // leave at their next claim.
            stop_ = true;
            failed = true;
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (!failed) finishBlock(first);
        }
        // Both waitUntilDone() and pause() wait on this, so it follows the changes to done_ and
        // busy_.
        progressCv_.notify_all();
        if (failed) {
            workCv_.notify_all();
            return;
        }
    }
}

long FilterWorkers::waitUntilDone(long target) {
    target = std::min(target, count_);
    std::unique_lock lock(mutex_);
    if (threads_.empty()) {
        // No worker could be started: this thread does the blocks itself.
        while (done_ < target) {
            long first = 0, length = 0;
            if (!claimBlock(first, length)) break;
            lock.unlock();
            computeBlock(first, length);
            lock.lock();
            --busy_;
            finishBlock(first);
        }
    } else {
        progressCv_.wait(lock, [&] { return done_ >= target || failure_; });
    }
    // failure_ is never cleared, so later calls throw too, even for a target already reached.
    if (failure_) std::rethrow_exception(failure_);
    return done_;
}

void FilterWorkers::pause() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    progressCv_.wait(lock, [this] { return busy_ == 0; });
}

void FilterWorkers::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    workCv_.notify_all();
}

void filterSamplesParallel(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                           int threads) {
    FilterWorkers workers(centre, out, count, kernel, threads > 0 ? threads : defaultFilterThreadCount());
    workers.waitUntilDone(count);
}

}  // namespace melo
