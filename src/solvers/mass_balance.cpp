#include "solvers/mass_balance.h"

namespace solvers {

double CombinedCg(double m1, double x1, double x2, double x3, double m2, double m3)
{
    const double total = m1 + m2 + m3;
    if (total == 0) return 0;
    return (m1 * x1 + m2 * x2 + m3 * x3) / total;
}

double PayloadCgFromOverall(double m1, double xg, double x2, double x3, double m2, double m3,
                            double f, double fallback)
{
    // Without a payload (a given boat weight equal to hull plus motors) or a
    // hull length there is no payload position to find.
    if (m1 == 0 || f == 0) return fallback;
    return ((m1 + m2 + m3) * xg - m2 * x2 - m3 * x3) / m1 / f;
}

}  // namespace solvers
