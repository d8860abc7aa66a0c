// Filtering a long stretch on worker threads while the calling thread stays free for the user:
// the outputs are cut into blocks that the workers take in turn; the caller waits for a given
// amount of progress, and can pause and resume the workers between blocks.
//
// Each output is computed on its own by the fast core, so the result does not depend on the
// number of threads or on which thread took which block.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/detection_filter.h"

namespace melo {

inline constexpr long kFilterBlockOutputs = 16384;

// One thread per processor the process may use (its CPU affinity and quota; at least one).
int defaultFilterThreadCount();

class FilterWorkers {
public:
    // Starts filtering out[0 .. count - 1] from centre[-N .. count - 1 + N] on `threads` worker
    // threads (fewer when there are fewer blocks). When no thread can be started, the blocks are
    // computed inside waitUntilDone instead.
    FilterWorkers(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                  int threads);
    // Stops the workers after the blocks they are in and waits for them.
    ~FilterWorkers();
    FilterWorkers(const FilterWorkers&) = delete;
    FilterWorkers& operator=(const FilterWorkers&) = delete;

    // Blocks until outputs 0 .. target - 1 (target at most count) are all done and returns how
    // many outputs from 0 on are done. Waits on a condition variable, so no clock of the
    // program runs meanwhile. Passes on a failure of a worker.
    long waitUntilDone(long target);
    // Lets no worker start another block, and returns once none is inside one.
    void pause();
    void resume();

    int threadCount() const { return static_cast<int>(threads_.size()); }

private:
    void work();
    // Takes the next block (the caller holds the lock); false when none is left or stopping.
    bool claimBlock(long& first, long& length);
    void computeBlock(long first, long length);
    // Marks the block starting at `first` done and moves done_ past every block done from 0 on
    // (the caller holds the lock).
    void finishBlock(long first);

    const std::int16_t* centre_;
    std::int16_t* out_;
    long count_;
    const PreparedKernel& kernel_;

    std::mutex mutex_;
    std::condition_variable workCv_;      // workers: a pause ended, or stop
    std::condition_variable progressCv_;  // the caller: a block was done, or a worker failed
    long nextFirst_ = 0;
    long done_ = 0;  // outputs 0 .. done_ - 1 are done
    std::vector<bool> blockDone_;
    int busy_ = 0;
    bool paused_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// The whole stretch with `threads` workers (0: defaultFilterThreadCount()), returning when it
// is done.
void filterSamplesParallel(const std::int16_t* centre, std::int16_t* out, long count, const PreparedKernel& kernel,
                           int threads = 0);

}  // namespace melo
