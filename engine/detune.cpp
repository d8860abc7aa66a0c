#include "engine/detune.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

namespace melo {

namespace {

// Window index under screen column x.
long indexAtColumn(double x, long length) { return roundHalfEven((x - 26) * length / 774.0); }

}  // namespace

int detuneAmountForKey(int digit) {
    long amount = roundHalfEven(2.0 * digit);
    if (amount > 13) amount = roundHalfEven(1.5 * amount);
    return static_cast<int>(std::clamp(amount, 1L, 27L));
}

DetunePoint detunePoint(int k, int amount, double u1, double u2, double u3) {
    long offset = roundHalfEven(u1 * 0.6 * amount + 0.4 * amount);
    if (u2 < 0.5) offset = -offset;
    return {static_cast<int>(roundHalfEven((25 * u3 + 60) * k + 60)), kDetuneOrigin.y + static_cast<int>(offset)};
}

void buildDetuneLine(AppState& app, const std::array<DetunePoint, 6>& points) {
    EditCurve& curve = app.editCurve;
    EditDraft& draft = app.editDraft;
    const long length = app.view.lengthSamples;
    const double ppo = app.noteGrid.pixelsPerOctave;
    curve.points[0] = {kDetuneOrigin.x, kDetuneOrigin.y, 1.0f};
    curve.pointCount = 1;
    curve.firstY = kDetuneOrigin.y;
    draft.startIndex = static_cast<std::int32_t>(std::max(20L, roundHalfEven(34.0 * length / 774)));
    long previousEnd = draft.startIndex - 1;
    const long lastEnd = roundHalfEven(0.95 * length);
    for (int k = 1; k <= 6; ++k) {
        const DetunePoint& p = points[k - 1];
        const long segmentStart = previousEnd + 1;
        long end = indexAtColumn(p.x, length);
        previousEnd = end;
        if (end > 0.95 * length) end = lastEnd;
        draft.endIndex = static_cast<std::int32_t>(end);
        const float from = curve.points[k - 1].ratio;
        const float to = static_cast<float>(std::pow(2.0, (curve.firstY - p.y) / ppo));
        curve.points[k] = {p.x, p.y, to};
        curve.pointCount = static_cast<std::int16_t>(k + 1);
        curve.lastRatio = to;
        // A straight line in the ratio domain from the previous point to this one.
        for (long i = segmentStart; i <= end; ++i)
            curve.ratioPerSample[i] =
                end == segmentStart ? to
                                    : static_cast<float>(((end - i) * static_cast<double>(from) +
                                                          (i - segmentStart) * static_cast<double>(to)) /
                                                         static_cast<double>(end - segmentStart));
    }
}

}  // namespace melo
