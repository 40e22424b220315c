// The private solver state a long run works on: a copy of the program's
// solver state (solvers/context.h), taken on the user-interface thread when
// the run starts, worked on by the run's worker alone, and published back
// on the user-interface thread when the run ends (after a Stop too), so that
// the program's tables, model and state, which the pages, charts and dialogs
// of the user-interface thread read, never change under them.
#pragma once

#include <memory>

#include "solvers/context.h"

namespace optimisation {

class RunContext {
public:
    // The run's copy; one is taken from the program's state when none is
    // held (a run called directly, as the tests do).
    solvers::SolverContext& Context();
    // A fresh copy of the program's state (user-interface thread).
    void Take();
    // Drops the copy without publishing it.
    void Release();
    // The program's state := the copy, which is dropped (user-interface
    // thread; nothing when no copy is held).
    void Publish();

private:
    std::unique_ptr<solvers::SolverContextCopy> copy_;
};

// The copies of the three runs: the correction's is never published (its
// trials are the sample's boats, not the project's); the mounting and
// prop-size runs leave the project with theirs.
extern RunContext CorrectionRunContext;
extern RunContext MountingRunContext;
extern RunContext PropSizeRunContext;

// Drops the three copies (the program reset).
void ReleaseRunContexts();

}  // namespace optimisation
