// Bilingual texts: a message, caption or label as a pair, Russian first.
// Program texts are UTF-8 in the source.
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"
#include "platform/files.h"

namespace core {

struct BiText {
    std::string_view ru;
    std::string_view en;
};

// The text of the current language (Russian for any value but 2).
inline std::string_view Tr(const BiText& text)
{
    return Language == 2 ? text.en : text.ru;
}
inline std::string_view Tr(std::string_view ru, std::string_view en)
{
    return Language == 2 ? en : ru;
}

// The system's reason (an errno value) on a line of its own, in the
// session's language, with the file and owner the file layer named for it;
// empty for 0 (a reason of the program's own).
inline std::string ReasonLine(int error)
{
    return error == 0 ? std::string() : "\r" + platform::RefusalText(error, Language == 2 ? 2 : 1);
}

// The captions of the program's error and warning boxes.
inline constexpr BiText kErrorCaption{"Ошибка", "Error"};
inline constexpr BiText kWarningCaption{"Предупреждение", "Warning"};

}  // namespace core
