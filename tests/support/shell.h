// A test that runs itself again under another set-up (a small screen, a
// tmpfs of its own) through the shell.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// text as one word of the shell, whatever it holds.
inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The exit status of command run by the shell; -1 where it did not exit.
inline int ShellStatus(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
