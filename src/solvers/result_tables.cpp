/*
 * Holds the program-wide result tables, and sizes, empties and resets them. Allocating or
 * releasing a table drops its earlier records, so references into it must not be kept across
 * either call.
 */
#include "solvers/result_tables.h"

#include <stdexcept>

namespace solvers {

std::vector<PayloadEntry> PayloadList;
PointTable3 ResistanceTable;
Table2<PointRecord> WorkingPointRecord;
std::vector<LowSpeedCurve> LowSpeedCurves;
BalanceArrays BalanceWorkArrays;
Table2<AccelerationRecord> AccelRecord;
int PropIndex = 0;

[[noreturn]] void ThrowTableIndex()
{
    throw std::out_of_range("result table index out of range");
}

void PointTable3::Allocate(int speedPoints, int payloads, int props)
{
    n1_ = speedPoints > 0 ? speedPoints : 0;
    n2_ = payloads > 0 ? payloads : 0;
    n3_ = props > 0 ? props : 0;
    // Overwrites every slot with a default record, so nothing from an earlier run survives. Counts
    // 10, 2 and 3 give 60 records; a single zero count empties the table, and any index then
    // throws.
    records_.assign(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_) *
                        static_cast<std::size_t>(n3_),
                    PointRecord{});
}

void PointTable3::Release()
{
    records_.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    records_.shrink_to_fit();
    n1_ = n2_ = n3_ = 0;
}

PointRecord NewWorkingPointRecord()
{
    PointRecord r;
    r.Speed = 0;
    // Only SpeedKmh and Rpm differ from a default PointRecord, which has 0 in both.
    r.SpeedKmh = -1;
    r.Rpm = -1;
    r.Status = 0;
    r.NoWorkingPoint = false;
    return r;
}

void ResetResultTables()
{
    PayloadList.clear();
    ResistanceTable.Release();
    WorkingPointRecord.Release();
    LowSpeedCurves.clear();
    BalanceWorkArrays = BalanceArrays{};
    AccelRecord.Release();
    PropIndex = 0;
}

}  // namespace solvers
