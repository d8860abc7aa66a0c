#include "analysis/note_report.h"

#include <algorithm>
#include <cmath>

namespace melo {

namespace {

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
}

struct Point {
    double t;
    double pitch;  // semitones above C3
};

class Segmenter {
public:
    explicit Segmenter(const SteadyNoteRules& rules) : rules_(rules) {
        rules_.confirmPoints = std::max(rules_.confirmPoints, 1);
        rules_.referenceEvery = std::max(rules_.referenceEvery, 1);
    }

    void add(const Point& p) {
        const double lastT = !pending_.empty() ? pending_.back().t : !current_.empty() ? current_.back().t : -1e300;
        if (p.t - lastT > rules_.maxGapSeconds) {
            close();
            current_.push_back(p);
            return;
        }
        if (current_.empty() || std::fabs(p.pitch - reference()) <= rules_.maxStepSemitones) {
            strays_ += pending_.size();  // a short excursion that came back: passed over
            pending_.clear();
            current_.push_back(p);
            return;
        }
        pending_.push_back(p);
        if (static_cast<int>(pending_.size()) >= rules_.confirmPoints && latestPendingAgree()) {
            // The points that agree start the next stretch; strays before them are dropped.
            std::vector<Point> next(pending_.end() - rules_.confirmPoints, pending_.end());
            close();
            current_ = std::move(next);
        }
    }

    std::vector<SteadyNote> finish() {
        close();
        return std::move(notes_);
    }

private:
    // The median of the whole stretch so far: a glide into the next note moves it only once
    // most of the stretch has moved. Taken afresh for every point while the stretch is short,
    // then after every referenceEvery points or an eighth more, whichever is more: a median
    // over n points costs n steps, so a note held for minutes must not take one per point.
    double reference() {
        const std::size_t n = current_.size(), every = static_cast<std::size_t>(rules_.referenceEvery);
        if (n < 2 * every || n >= referenceAt_ + std::max(every, referenceAt_ / 8)) {
            std::vector<double> pitches;
            pitches.reserve(n);
            for (const Point& p : current_) pitches.push_back(p.pitch);
            reference_ = median(std::move(pitches));
            referenceAt_ = n;
        }
        return reference_;
    }

    bool latestPendingAgree() const {
        std::vector<double> pitches;
        for (auto p = pending_.end() - rules_.confirmPoints; p != pending_.end(); ++p) pitches.push_back(p->pitch);
        const double m = median(pitches);
        return std::all_of(pitches.begin(), pitches.end(),
                           [&](double v) { return std::fabs(v - m) <= rules_.maxStepSemitones; });
    }

    void close() {
        pending_.clear();
        // Steady means mostly steady: as many strays as points is a scatter, not a note.
        const bool steady = strays_ * rules_.maxStrayShare <= current_.size();
        if (!current_.empty() && steady && current_.back().t - current_.front().t >= rules_.minSeconds) {
            std::vector<double> pitches;
            for (const Point& p : current_) pitches.push_back(p.pitch);
            const double m = median(std::move(pitches));
            const double note = std::floor(m + 0.5);
            notes_.push_back({current_.front().t, current_.back().t, static_cast<int>(note), 100.0 * (m - note),
                              static_cast<int>(current_.size())});
        }
        current_.clear();
        referenceAt_ = 0;
        strays_ = 0;
    }

    SteadyNoteRules rules_;
    std::vector<Point> current_, pending_;
    std::vector<SteadyNote> notes_;
    double reference_ = 0.0;
    std::size_t referenceAt_ = 0;
    std::size_t strays_ = 0;
};

}  // namespace

std::vector<SteadyNote> findSteadyNotes(const std::vector<PitchPoint>& track, double calibrationHz,
                                        const SteadyNoteRules& rules) {
    Segmenter segmenter(rules);
    for (const PitchPoint& p : track)
        if (p.frequencyHz > 0.0 && std::isfinite(p.frequencyHz))
            segmenter.add({p.timeSeconds, semitonesAboveC3(p.frequencyHz, calibrationHz)});
    return segmenter.finish();
}

}  // namespace melo
