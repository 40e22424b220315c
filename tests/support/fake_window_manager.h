// A real X display of the test's own (Xvfb) with a window manager of the
// tests' own (support/fake_window_manager_main.cpp), whose frame around a
// window has margins like a user's window manager's and becomes known only
// after the window is mapped, and which the test drives: the user's click on
// the maximise and restore buttons, and a ping that answers once the manager
// has handled everything asked of it before.
//
// The display and the manager are processes of their own, started by the
// parent test before the process that uses the display starts (the toolkit
// takes its display when the application object is made); each is killed
// when the thread that started it ends (support/sshfs_share.h).
#pragma once

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The test's command to the manager (a client message on its check window:
// the command, then a number the answer repeats), the answer (that number,
// on the check window) and the outer box of the last window the manager
// mapped (left, top, width, height, 1 when maximised).
enum class FakeWmCommand : std::uint32_t { Ping = 1, Maximise = 2, Restore = 3, RestoreState = 4, RestoreBox = 5 };
inline constexpr const char* kFakeWmCommandMessage = "_BOAT_TEST_WM_COMMAND";
inline constexpr const char* kFakeWmAnswerProperty = "_BOAT_TEST_WM_ANSWER";
inline constexpr const char* kFakeWmFrameProperty = "_BOAT_TEST_WM_FRAME";

// The atom of `name` on the display (none where it cannot be had).
inline xcb_atom_t XAtom(xcb_connection_t* x, const std::string& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property (none where it is not set).
inline std::vector<std::uint32_t> XCardinals(xcb_connection_t* x, xcb_window_t w, xcb_atom_t property)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Xvfb's full name, "" where it is not installed.
inline std::string XvfbPath()
{
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// A process started with PR_SET_PDEATHSIG, its standard output a pipe read
// here; killed and waited for when it goes.
class DisplayProcess {
public:
    DisplayProcess() = default;
    DisplayProcess(const DisplayProcess&) = delete;
    DisplayProcess& operator=(const DisplayProcess&) = delete;
    ~DisplayProcess() { Stop(); }

    // Starts args with `environment` added ("NAME=value"); false when it
    // could not be.  `outputFd`: the descriptor number the pipe is given in
    // the child (1 for its standard output).
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment, int outputFd = 1)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Made before the fork: the child of a process with threads makes
        // only calls that are safe there.
        std::vector<std::string> names = environment;
        for (char** e = environ; *e != nullptr; ++e) names.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : names) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            if (pipeFds[1] == outputFd)
                ::fcntl(outputFd, F_SETFD, 0);
            else
                ::dup2(pipeFds[1], outputFd);
            const int none = ::open("/dev/null", O_RDWR);
            if (outputFd != 1) ::dup2(none, 1);
            ::dup2(none, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        output_ = pipeFds[0];
        return true;
    }
    // The next line of its output ("" at its end).
    std::string Line()
    {
        std::string line;
        char c = 0;
        while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Stop()
    {
        if (output_ >= 0) ::close(output_);
        output_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// An Xvfb of width x height pixels and the manager on it (its frame's
// margins, and whether it tells a window's new state before its new box); Display() is the
// DISPLAY that names it, "" when either did not start (Failure() says why).
class FakeDesktop {
public:
    FakeDesktop(int width, int height, const std::string& manager, int left, int right, int top, int bottom,
                bool stateFirst)
    {
        const std::string xvfb = XvfbPath();
        // -displayfd: Xvfb picks a free display and writes its number.
        if (!server_.Start({xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                            std::to_string(width) + "x" + std::to_string(height) + "x24"},
                           {}, 3)) {
            failure_ = "Xvfb could not be started";
            return;
        }
        const std::string number = server_.Line();
        if (number.empty()) {
            failure_ = "Xvfb gave no display";
            return;
        }
        display_ = ":" + number;
        displayVariable_ = "DISPLAY=" + display_;
        if (!manager_.Start({manager, std::to_string(left), std::to_string(right), std::to_string(top),
                             std::to_string(bottom), stateFirst ? "state-first" : "box-first"},
                            {displayVariable_})) {
            failure_ = "the window manager could not be started";
            display_.clear();
            return;
        }
        const std::string said = manager_.Line();
        if (said != "ready") {
            failure_ = "the window manager: " + said;
            display_.clear();
        }
    }
    const std::string& Display() const { return display_; }
    const std::string& Failure() const { return failure_; }

private:
    DisplayProcess server_;
    DisplayProcess manager_;
    std::string display_;
    std::string displayVariable_;
    std::string failure_;
};

// The outer box of a window as the user sees it, frame included.
struct OuterBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool maximised = false;
    bool operator==(const OuterBox&) const = default;
};

// The test's side of the manager, on a connection of its own to DISPLAY.
class FakeWmClient {
public:
    FakeWmClient() : x_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(x_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        const std::vector<std::uint32_t> named = Cardinals(screen->root, Atom("_NET_SUPPORTING_WM_CHECK"));
        if (named.empty()) return;
        check_ = named[0];
        // Its answers seen as they are written; its end seen as the window
        // goes with its connection.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, check_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(x_);
    }
    ~FakeWmClient() { xcb_disconnect(x_); }
    FakeWmClient(const FakeWmClient&) = delete;
    FakeWmClient& operator=(const FakeWmClient&) = delete;

    bool Connected() const { return check_ != 0; }

    // Sends the command and waits for the manager's answer, which it gives
    // when it has handled every request and event before it: false when the
    // manager is gone.
    bool Ask(FakeWmCommand command)
    {
        if (check_ == 0) return false;
        const std::uint32_t serial = ++serial_;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = check_;
        message.type = Atom(kFakeWmCommandMessage);
        message.data.data32[0] = static_cast<std::uint32_t>(command);
        message.data.data32[1] = serial;
        xcb_send_event(x_, 0, check_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
        const xcb_atom_t answer = Atom(kFakeWmAnswerProperty);
        while (xcb_generic_event_t* event = xcb_wait_for_event(x_)) {
            const int type = event->response_type & 0x7f;
            const bool gone = type == XCB_DESTROY_NOTIFY;
            const bool answered = type == XCB_PROPERTY_NOTIFY &&
                                  reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == answer;
            std::free(event);
            if (gone) break;
            if (answered) {
                const std::vector<std::uint32_t> value = Cardinals(check_, answer);
                if (!value.empty() && value[0] == serial) return true;
            }
        }
        check_ = 0;
        return false;
    }
    // The last mapped window's outer box, as the manager last placed it.
    OuterBox Frame()
    {
        OuterBox box;
        const std::vector<std::uint32_t> v = Cardinals(check_, Atom(kFakeWmFrameProperty));
        if (v.size() == 5)
            box = {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<int>(v[2]),
                   static_cast<int>(v[3]), v[4] != 0};
        return box;
    }

private:
    xcb_atom_t Atom(const std::string& name) { return XAtom(x_, name); }
    std::vector<std::uint32_t> Cardinals(xcb_window_t w, xcb_atom_t property) { return XCardinals(x_, w, property); }
    std::vector<std::uint32_t> Cardinals(xcb_window_t w, const char* name) { return Cardinals(w, Atom(name)); }

    xcb_connection_t* x_;
    xcb_window_t check_ = 0;
    std::uint32_t serial_ = 0;
};

}  // namespace testsupport
