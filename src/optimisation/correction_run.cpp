#include "optimisation/correction_run.h"

#include "optimisation/state.h"

namespace optimisation {

// Not built yet: every trial is rejected.
float PropCorrectionTarget()
{
    return kNoCriterion;
}

}  // namespace optimisation
