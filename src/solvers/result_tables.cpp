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

void ThrowTableIndex()
{
    throw std::out_of_range("result table index out of range");
}

void PointTable3::Allocate(int speedPoints, int payloads, int props)
{
    n1_ = speedPoints > 0 ? speedPoints : 0;
    n2_ = payloads > 0 ? payloads : 0;
    n3_ = props > 0 ? props : 0;
    records_.assign(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_) *
                        static_cast<std::size_t>(n3_),
                    PointRecord{});
}

void PointTable3::Release()
{
    records_.clear();
    records_.shrink_to_fit();
    n1_ = n2_ = n3_ = 0;
}

std::size_t PointTable3::Offset(int k, int i, int p) const
{
    if (k < 1 || k > n1_ || i < 1 || i > n2_ || p < 1 || p > n3_)
        ThrowTableIndex();
    const auto n1 = static_cast<std::size_t>(n1_);
    const auto n2 = static_cast<std::size_t>(n2_);
    return static_cast<std::size_t>(k - 1) + n1 * (static_cast<std::size_t>(i - 1) + n2 * static_cast<std::size_t>(p - 1));
}

PointRecord& PointTable3::operator()(int k, int i, int p)
{
    return records_[Offset(k, i, p)];
}

const PointRecord& PointTable3::operator()(int k, int i, int p) const
{
    return records_[Offset(k, i, p)];
}

PointRecord NewWorkingPointRecord()
{
    PointRecord r;
    r.Speed = 0;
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
