/*
 * Works out a processor count from two limits: the scheduler's affinity mask and the cgroup CPU
 * quota. The mask gives the starting count, and the quota can only lower it. Quotas from either
 * cgroup version are brought into one "QUOTA PERIOD" text, so a single parser handles both.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace melo {
namespace {

// The whole text must be one number: "max", an empty text or "100 000" gives nothing, not a
// partial value.
std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int affinityCount() {
    // A mask as large as the kernel may hold; grown when the machine has more CPUs.
    for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
        // The dynamic set is needed because a plain cpu_set_t is fixed at 1024 CPUs.
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : -1;
        CPU_FREE(set);
        if (result == 0) return count;
        // EINVAL means the mask is too small for the kernel, so the loop doubles it, up to 65536
        // CPUs. Another error would not go away with a larger mask.
        if (errno != EINVAL) break;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    // The standard library returns 0 when it does not know the number.
    return hardware == 0 ? 1 : static_cast<int>(hardware);
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The cpu.max of the process's own cgroup (v2), else of the root the container sees, else the
// quota and period files of the older cgroup v1.
std::optional<int> quotaProcessors() {
    std::vector<std::string> candidates;
    std::ifstream groups("/proc/self/cgroup");
    // A line "0::/app" gives "/sys/fs/cgroup/app/cpu.max": cutting three characters keeps the
    // slash.
    for (std::string line; std::getline(groups, line);)
        if (line.starts_with("0::/")) candidates.push_back("/sys/fs/cgroup" + line.substr(3) + "/cpu.max");
    candidates.push_back("/sys/fs/cgroup/cpu.max");
    for (const std::string& path : candidates) {
        std::ifstream in(path);
        std::string line;
        // The first file with a line decides, even when that line says "max"; later candidates and
        // the v1 files are then not consulted.
        if (in && std::getline(in, line)) return cpuQuotaProcessors(line);
    }
    const std::string quota = firstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const std::string period = firstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (!quota.empty() && !period.empty()) return cpuQuotaProcessors(quota + " " + period);
    return std::nullopt;
}

}  // namespace

std::optional<int> cpuQuotaProcessors(std::string_view cpuMax) {
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
    const std::size_t blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::optional<long long> quota = number(cpuMax.substr(0, blank));
    const std::optional<long long> period = number(cpuMax.substr(blank + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounds up: "150000 100000" gives 249999 / 100000 = 2. The cap of 1 << 20 keeps the result
    // within int.
    return static_cast<int>(std::min<long long>((*quota + *period - 1) / *period, 1 << 20));
}

int usableProcessorCount() {
    int count = std::max(affinityCount(), 1);
    if (const std::optional<int> quota = quotaProcessors()) count = std::min(count, *quota);
    return std::max(count, 1);
}

}  // namespace melo
