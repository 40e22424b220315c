/*
 * Keeps one owned solver-state copy per run, made on demand and gone after publishing or release.
 */
#include "optimisation/run_context.h"

namespace optimisation {

RunContext CorrectionRunContext;
RunContext MountingRunContext;
RunContext PropSizeRunContext;

solvers::SolverContext& RunContext::Context()
{
    if (!copy_)
        Take();
    return copy_->Context();
}

void RunContext::Take()
{
    // The new copy is complete before the old one goes, so a throw leaves the old one held.
    copy_ = std::make_unique<solvers::SolverContextCopy>(solvers::ProgramContext());
}

void RunContext::Release()
{
    copy_.reset();
}

void RunContext::Publish()
{
    if (!copy_)
        return;
    solvers::PublishContext(copy_->Context(), solvers::ProgramContext());
    // Not reached if publishing throws: the copy then stays held until Release or Take.
    copy_.reset();
}

void ReleaseRunContexts()
{
    CorrectionRunContext.Release();
    MountingRunContext.Release();
    PropSizeRunContext.Release();
}

}  // namespace optimisation
