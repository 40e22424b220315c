#include "core/status.h"

#include <cmath>
#include <string>

namespace core {

StatusPoint StatusPosition;
short StatusLineWidth = 0;

namespace {
StatusObserver statusObserver;

void Notify(bool first, std::string_view text)
{
    if (statusObserver)
        statusObserver(first, std::string(text));
}
}  // namespace

void SetStatusObserver(StatusObserver observer)
{
    statusObserver = std::move(observer);
}

void ShowStatus(const BiText& message)
{
    ShowStatus(Tr(message));
}

void ShowStatus(std::string_view text)
{
    StatusPosition = StatusPoint{5, 5};
    Notify(true, text);
}

void AddStatusLine(int skip, const BiText& message)
{
    AddStatusLine(skip, Tr(message));
}

void AddStatusLine(int skip, std::string_view text)
{
    Notify(false, text);
}

void ShowProgress(std::string_view title, int total, int done, int row)
{
}

void ClearGraphicsWindow()
{
    StatusPosition.y = 5;
}

std::string RemainingTimeText(double remaining)
{
    if (!(remaining > 0.0) || !std::isfinite(remaining))
        return {};
    const long hours = static_cast<long>(std::trunc(remaining / 3600.0));
    const long minutes = static_cast<long>(std::trunc(std::trunc(remaining - 3600.0 * hours) / 60.0));
    const long seconds = static_cast<long>(std::trunc(remaining - 3600.0 * hours - 60.0 * minutes));
    const bool russian = Language == 1;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + (russian ? "ч" : "h");
    if (minutes > 0) text += std::to_string(minutes) + (russian ? "м" : "m");
    if (seconds > 0) text += std::to_string(seconds) + (russian ? "с" : "s");
    if (text.empty())
        return text;
    return std::string(russian ? "Осталось времени: " : "Time remaining: ") + text;
}

}  // namespace core
