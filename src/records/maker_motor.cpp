/*
 * Filters MotorList by name prefix, reads each match through ReadMotorRecord and copies the leg
 * block of the one nearest in power. The reads overwrite MotorBuffer and core::OkFlag.
 */
#include "records/maker_motor.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "records/record_io.h"
#include "records/state.h"

namespace records {

void NearestMakerMotor(float powerHp, LegDimensions& block)
{
    block.LegPropZ = {0.0f, 0.0f, 0.0f};
    block.HingePropX = 0.0f;

    const std::size_t prefixLength = std::strlen(kLegMakerPrefix);
    std::vector<std::int32_t> candidates;
    for (int i = 0; i < MotorList.Count(); ++i) {
        const std::string name = MotorList.Names[static_cast<std::size_t>(i)].Utf8();
        if (name.compare(0, prefixLength, kLegMakerPrefix) == 0)
            candidates.push_back(MotorList.RecordNumbers[static_cast<std::size_t>(i)]);
    }
    if (candidates.empty())
        return;

    double best = 1.0e8;
    int winner = 0;
    // The maker's motors may be hundreds: the file comes in pieces of many
    // records, each read once, not a call a motor.
    const platform::ReadAhead ahead(MotorUnit);
    for (std::int32_t n : candidates) {
        // ReadMotorRecord clears the flag on failure but does not set it, so one bad record would
        // otherwise rule out those after it.
        core::OkFlag = true;
        ReadMotorRecord(n);
        if (!core::OkFlag)
            continue;
        const double d = std::fabs(static_cast<double>(MotorBuffer.MaxPower) - powerHp);
        // Strictly less keeps the earlier of equals: for 50, motors of 40 and 60 both differ by 10
        // and the first stays.
        if (d < best) {
            best = d;
            winner = n;
        }
    }
    core::OkFlag = true;
    if (winner == 0)
        return;
    // The buffer holds the last candidate read, which need not be the winner.
    ReadMotorRecord(winner);
    if (core::OkFlag)
        block = MotorBuffer.Leg;
}

}  // namespace records
