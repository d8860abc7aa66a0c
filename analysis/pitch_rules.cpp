#include "analysis/pitch_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

namespace melo {

bool isHighFilter(DetectionFilter filter) {
    return filter == DetectionFilter::Hmit || filter == DetectionFilter::Frau ||
           filter == DetectionFilter::Hoch;
}

std::optional<PitchDot> pitchDotFor(float f, DetectionFilter filter, int voiceRange,
                                    std::int32_t workPeak) {
    if (workPeak < 1000) return std::nullopt;  // quieter notes are not shown
    // The interpolation can put a crossing before the one measured last; such a period says
    // nothing, and a logarithm cannot be taken of it.
    if (!(f > 0.0f)) return std::nullopt;
    if (isHighFilter(filter)) f = f / 2.0f;
    float low = 0.0f, top = 0.0f;
    switch (filter) {
        case DetectionFilter::Bass: low = 0.0f, top = 230.0f; break;
        case DetectionFilter::Mann: low = 0.0f, top = 320.0f; break;
        case DetectionFilter::Umit: low = 50.0f, top = 420.0f; break;
        case DetectionFilter::Hmit: low = 50.0f, top = 270.0f; break;
        case DetectionFilter::Frau: low = 55.0f, top = 370.0f; break;
        case DetectionFilter::Hoch: low = 110.0f, top = 470.0f; break;
    }
    if (f < low || f > top) return std::nullopt;

    if (voiceRange == -1) f = static_cast<float>(f / 1.4983);
    if (voiceRange == 1) f = static_cast<float>(f * 1.4983);

    int tag = 0;
    if (f < 86.0f) {
        f = 2.0f * f;
        tag = 40;
        // Still under the staff: it would be drawn over the position bar.
        if (f < 86.0f) return std::nullopt;
    }
    if (f > 445.0f) {
        f = f / 2.0f;
        tag = 80;
        if (f > 350.0f) f = f / 2.0f;
    }
    const long shade = roundHalfEven(32780.0 / (workPeak + 10) * 1.2 + 78.0);
    const long row = roundHalfEven(2365.0 - 381.0 * std::log(static_cast<double>(f)));
    return PitchDot{static_cast<int>(row), static_cast<int>(shade + tag)};
}

}  // namespace melo
