#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/Reading.h"

#include <vector>

// Anything a reading reaches: a readout, the chart, the log and its journal, a publisher.
// Throws to stop the reading where it is; the sinks after it never see it.
class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    virtual void take(const Reading& reading) = 0;
};

// The sinks a front end chose, in the order a reading reaches them: what shows it, then, once
// the sample count has moved on, what keeps it. A reading the chart refused is neither counted
// nor logged.
struct ReadingSinks {
    std::vector<ReadingSink*> shown;
    std::vector<ReadingSink*> kept;
    MomentSource now; // the clock that stamps each reading; none: the epoch

    // Stamps `reading` with the next sample number and the time, and hands it on.
    void handOut(Reading reading, ProgramState& state) const;
};
