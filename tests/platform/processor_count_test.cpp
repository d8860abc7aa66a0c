// The processor count follows the CPUs the process may use, not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "analysis/parallel_filter.h"
#include "engine/curve_smoothing.h"
#include "platform/processor_count.h"

namespace melo {
namespace {

TEST(ProcessorCount, FollowsTheAffinityOfTheCallingThread) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1, second = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && second < 0; ++cpu)
        if (CPU_ISSET(cpu, &all)) (first < 0 ? first : second) = cpu;
    if (second < 0) GTEST_SKIP() << "needs two CPUs to choose from";

    // A thread of its own, so the test's other threads keep their CPUs (as under taskset).
    int counted = 0, filterThreads = 0, counted1 = 0, smoothing = 0, smoothing1 = 0;
    std::thread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(first, &two);
        CPU_SET(second, &two);
        if (sched_setaffinity(0, sizeof two, &two) != 0) return;
        counted = usableProcessorCount();
        filterThreads = defaultFilterThreadCount();
        // A line long enough for eight smoothing workers on a large machine.
        smoothing = defaultSmoothingThreadCount(8 * 65536);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(second, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        counted1 = usableProcessorCount();
        smoothing1 = defaultSmoothingThreadCount(8 * 65536);
    }).join();
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(filterThreads, 2);
    EXPECT_EQ(counted1, 1);
    EXPECT_EQ(smoothing, 2);
    EXPECT_EQ(smoothing1, 1);
}

TEST(ProcessorCount, AContainerQuotaIsRoundedUpToWholeProcessors) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2}, {"150000 100000", 2},
        {"50000 100000", 1},            {"100000 100000", 1},   {"", std::nullopt},
        {"garbage", std::nullopt},      {"0 100000", std::nullopt}, {"100000 0", std::nullopt},
        {"12x 100000", std::nullopt},   {"-1 100000", std::nullopt},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(cpuQuotaProcessors(line), expected) << line;
}

}  // namespace
}  // namespace melo
