// How many processors this process may really use: the CPUs of its affinity mask
// (taskset, cpusets), lowered to a container's CPU quota where one is set.
#pragma once

#include <optional>
#include <string_view>

namespace melo {

// At least 1.
int usableProcessorCount();

// The processors a cgroup v2 "cpu.max" line ("QUOTA PERIOD", or "max PERIOD") allows,
// rounded up; nothing for no limit or an unreadable line. A v1 quota of -1 is no limit too.
std::optional<int> cpuQuotaProcessors(std::string_view cpuMax);

}  // namespace melo
