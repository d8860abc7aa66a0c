#include "engine/capture_rules.h"

#include <cmath>

#include "display/note_view_geometry.h"
#include "platform/rounding.h"

namespace melo {

bool firstPointPossible(long startSample, long lengthSamples) {
    return trackSampleAt(622, startSample, lengthSamples) >= kFirstEditableSample;
}

FirstPointPlacement placeFirstPoint(int x, int y, long startSample, long lengthSamples) {
    FirstPointPlacement p{x, y, {}};
    if (p.x < 60) {
        p.x = 60;
        p.steps.push_back({p.x, p.y, 0});
    }
    // Step right in 8-pixel moves until the pointer stands over an editable sample; the test
    // at 622 keeps the loop finite when the caller did not check firstPointPossible.
    while (trackSampleAt(p.x, startSample, lengthSamples) < kFirstEditableSample && p.x <= 622) {
        p.x += 8;
        p.steps.push_back({p.x, p.y, 6});
    }
    if (p.x > 622) {
        p.x = 622;
        p.steps.push_back({p.x, p.y, 0});
    }
    if (p.y < 40) {
        p.y = 40;
        p.steps.push_back({p.x, p.y, 0});
    }
    if (p.y > 645) {
        p.y = 645;
        p.steps.push_back({p.x, p.y, 0});
    }
    return p;
}

PointRuleResult applyPointRules(const PointRuleInput& in) {
    PointRuleResult r{in.x, in.y, {}, false};
    const int rightLimit = 622 + (in.phase == PointPhase::Waiting ? 8 : 6) * in.k;
    if (in.y < 40) {
        r.steps.push_back({in.x, 40, 0});
    } else if (in.y > 645) {
        r.steps.push_back({in.x, 645, 0});
    } else if (in.x < in.previousX + 6) {
        // Pushed back right of the previous point, in two moves so the user sees it.
        r.steps.push_back({in.previousX + 3, in.y, 18});
        r.steps.push_back({in.previousX + 6, in.y, 0});
        r.x = in.x + 6;
    } else if (in.x > rightLimit) {
        r.steps.push_back({rightLimit, in.y, 0});
    } else if (in.vibrato && in.y > in.firstY) {
        r.steps.push_back({in.x, in.firstY, 0});
    } else {
        const double low = in.firstY + in.rangeRows, high = in.firstY - in.rangeRows;
        if (in.y > low) r.steps.push_back({in.x, static_cast<int>(roundHalfEven(low)), 0});
        if (in.y < high) r.steps.push_back({in.x, static_cast<int>(roundHalfEven(high)), 0});
        r.checked = true;
    }
    return r;
}

double pointRangeOctaves(float maxShiftOctaves, bool ctrlHeld) {
    return static_cast<double>(maxShiftOctaves) * (ctrlHeld ? 2.0 : 1.0);
}

}  // namespace melo
