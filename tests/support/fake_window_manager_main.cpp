// A window manager of the tests' own on an X display (support/fake_window_manager.h):
// as a user's window manager does, it puts a frame of the margins given
// around every window it maps (told by _NET_FRAME_EXTENTS, which it sets
// only once the window is mapped, as managers that reparent learn theirs),
// maximises a window to the screen less that frame and restores it to the
// place it had before, and answers the tests' commands on its check window:
// a ping, and the user's click on a window's maximise or restore button
// (restoring at once, or in two steps: the state first, the box at the next
// command, as a manager does whose work between them the program sees).
// After each command and each change of a window it writes the outer box of
// the last window it manages on its check window, so that a test reads what
// the user sees.
//
//   fake_window_manager LEFT RIGHT TOP BOTTOM ORDER
//
// LEFT .. BOTTOM: the frame's margins (pixels); ORDER: "state-first" where a
// window's new state (maximised or not) is told before its new box is given,
// "box-first" for the other way round.
//
// It writes "ready" on its standard output once it manages the display, and
// runs until the display ends.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/fake_window_manager.h"

namespace {

using testsupport::FakeWmCommand;

xcb_connection_t* x = nullptr;
xcb_window_t root = 0;
xcb_window_t check = 0;
int screenWidth = 0, screenHeight = 0;
int left = 0, right = 0, top = 0, bottom = 0;
bool stateFirst = false;   // a window's new state told before its new box

std::map<std::string, xcb_atom_t> atoms;
xcb_atom_t A(const std::string& name)
{
    const auto found = atoms.find(name);
    if (found != atoms.end()) return found->second;
    return atoms[name] = testsupport::XAtom(x, name);
}

void SetCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& values)
{
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, property, type, 32, static_cast<std::uint32_t>(values.size()),
                        values.data());
}

struct Box {
    int x = 0, y = 0, width = 1, height = 1;   // the window's own (client) box, on the root
};

struct Client {
    Box box;
    Box normal;        // before it was maximised or made full screen
    bool maximised = false;
    bool fullScreen = false;
    bool frameInclusive = false;   // its position requests name the frame's corner (north-west gravity)
};
std::map<xcb_window_t, Client> clients;
xcb_window_t last = 0;   // the last window mapped

// The frame's margins around c as it is now: none in full screen.
void Margins(const Client& c, int& l, int& r, int& t, int& b)
{
    l = c.fullScreen ? 0 : left;
    r = c.fullScreen ? 0 : right;
    t = c.fullScreen ? 0 : top;
    b = c.fullScreen ? 0 : bottom;
}

// What the tests read: the last window's outer box and whether it is
// maximised, on the check window.
void Publish()
{
    const auto found = clients.find(last);
    if (found == clients.end()) return;
    const Client& c = found->second;
    int l, r, t, b;
    Margins(c, l, r, t, b);
    SetCardinals(check, A(testsupport::kFakeWmFrameProperty), XCB_ATOM_CARDINAL,
                 {static_cast<std::uint32_t>(c.box.x - l), static_cast<std::uint32_t>(c.box.y - t),
                  static_cast<std::uint32_t>(c.box.width + l + r), static_cast<std::uint32_t>(c.box.height + t + b),
                  c.maximised ? 1u : 0u});
}

// The window placed in its box and told its state: the state first, or its
// new box first, as managers differ.
void Place(xcb_window_t w, Client& c)
{
    std::vector<std::uint32_t> state;
    if (c.maximised) {
        state.push_back(A("_NET_WM_STATE_MAXIMIZED_VERT"));
        state.push_back(A("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    if (c.fullScreen) state.push_back(A("_NET_WM_STATE_FULLSCREEN"));
    if (stateFirst) SetCardinals(w, A("_NET_WM_STATE"), XCB_ATOM_ATOM, state);
    int l, r, t, b;
    Margins(c, l, r, t, b);
    SetCardinals(w, A("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                 {static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(t),
                  static_cast<std::uint32_t>(b)});
    const std::uint32_t values[] = {static_cast<std::uint32_t>(c.box.x), static_cast<std::uint32_t>(c.box.y),
                                    static_cast<std::uint32_t>(c.box.width), static_cast<std::uint32_t>(c.box.height)};
    xcb_configure_window(x, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (!stateFirst) SetCardinals(w, A("_NET_WM_STATE"), XCB_ATOM_ATOM, state);
    Publish();
}

// The box a maximised or full-screen window gets; its normal box kept.
void Fill(Client& c)
{
    if (c.fullScreen) {
        c.box = {0, 0, screenWidth, screenHeight};
    } else if (c.maximised) {
        c.box = {left, top, screenWidth - left - right, screenHeight - top - bottom};
    } else {
        c.box = c.normal;
    }
}

void SetStates(xcb_window_t w, Client& c, bool maximised, bool fullScreen)
{
    if (!c.maximised && !c.fullScreen) c.normal = c.box;
    c.maximised = maximised;
    c.fullScreen = fullScreen;
    Fill(c);
    Place(w, c);
}

Box Geometry(xcb_window_t w)
{
    Box box;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, w), nullptr);
    if (g != nullptr) box = {g->x, g->y, g->width, g->height};
    std::free(g);
    return box;
}

std::vector<std::uint32_t> Cardinals(xcb_window_t w, xcb_atom_t property)
{
    return testsupport::XCardinals(x, w, property);
}

void Manage(xcb_window_t w)
{
    Client& c = clients[w];
    c.box = Geometry(w);
    // WM_NORMAL_HINTS: flags first, the gravity the 18th value (PWinGravity).
    const std::vector<std::uint32_t> hints = Cardinals(w, XCB_ATOM_WM_NORMAL_HINTS);
    c.frameInclusive = hints.size() >= 18 && (hints[0] & (1u << 9)) != 0 && hints[17] == XCB_GRAVITY_NORTH_WEST;
    bool maximised = false, fullScreen = false;
    for (const std::uint32_t atom : Cardinals(w, A("_NET_WM_STATE"))) {
        maximised = maximised || atom == A("_NET_WM_STATE_MAXIMIZED_VERT") || atom == A("_NET_WM_STATE_MAXIMIZED_HORZ");
        fullScreen = fullScreen || atom == A("_NET_WM_STATE_FULLSCREEN");
    }
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, w, XCB_CW_EVENT_MASK, &events);
    // Mapped first; the frame's margins and the window's place in it follow
    // (the frame keeps the corner asked for when that names the frame's).
    xcb_map_window(x, w);
    SetCardinals(w, A("WM_STATE"), A("WM_STATE"), {1, XCB_WINDOW_NONE});
    xcb_flush(x);
    last = w;
    if (c.frameInclusive) {
        c.box.x += left;
        c.box.y += top;
    }
    c.normal = c.box;
    if (maximised || fullScreen)
        SetStates(w, c, maximised, fullScreen);
    else
        Place(w, c);
    std::vector<std::uint32_t> list;
    for (const auto& [window, client] : clients) list.push_back(window);
    SetCardinals(root, A("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, list);
}

void Configure(const xcb_configure_request_event_t* e)
{
    const auto found = clients.find(e->window);
    if (found == clients.end()) {
        // Not mapped yet: as asked.
        std::vector<std::uint32_t> values;
        const std::uint16_t mask = e->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                    XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
        if (mask & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<std::uint32_t>(e->x));
        if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<std::uint32_t>(e->y));
        if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(e->width);
        if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(e->height);
        xcb_configure_window(x, e->window, mask, values.data());
        return;
    }
    Client& c = found->second;
    if (!c.maximised && !c.fullScreen) {
        const int dx = c.frameInclusive ? left : 0;
        const int dy = c.frameInclusive ? top : 0;
        if (e->value_mask & XCB_CONFIG_WINDOW_X) c.box.x = e->x + dx;
        if (e->value_mask & XCB_CONFIG_WINDOW_Y) c.box.y = e->y + dy;
        if (e->value_mask & XCB_CONFIG_WINDOW_WIDTH) c.box.width = e->width;
        if (e->value_mask & XCB_CONFIG_WINDOW_HEIGHT) c.box.height = e->height;
    }
    Place(e->window, c);
    // Told where it is, whether or not it moved (a maximised window stays).
    xcb_configure_notify_event_t told{};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = e->window;
    told.window = e->window;
    told.x = static_cast<std::int16_t>(c.box.x);
    told.y = static_cast<std::int16_t>(c.box.y);
    told.width = static_cast<std::uint16_t>(c.box.width);
    told.height = static_cast<std::uint16_t>(c.box.height);
    xcb_send_event(x, 0, e->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&told));
}

// _NET_WM_STATE asked by a window: 0 remove, 1 add, 2 toggle.
void AskedState(const xcb_client_message_event_t* e)
{
    const auto found = clients.find(e->window);
    if (found == clients.end()) return;
    Client& c = found->second;
    bool maximised = c.maximised, fullScreen = c.fullScreen;
    const std::uint32_t action = e->data.data32[0];
    for (int k = 1; k <= 2; ++k) {
        const xcb_atom_t atom = e->data.data32[k];
        if (atom == A("_NET_WM_STATE_FULLSCREEN"))
            fullScreen = action == 2 ? !c.fullScreen : action == 1;
        if (atom == A("_NET_WM_STATE_MAXIMIZED_VERT") || atom == A("_NET_WM_STATE_MAXIMIZED_HORZ"))
            maximised = action == 2 ? !c.maximised : action == 1;
    }
    SetStates(e->window, c, maximised, fullScreen);
}

void Command(const xcb_client_message_event_t* e)
{
    const auto command = static_cast<FakeWmCommand>(e->data.data32[0]);
    const auto found = clients.find(last);
    if (command == FakeWmCommand::Maximise && found != clients.end())
        SetStates(last, found->second, true, false);
    if (command == FakeWmCommand::Restore && found != clients.end())
        SetStates(last, found->second, false, false);
    // A restore in two steps: the state told, the window left as it was; its
    // normal box given at the next command.
    if (command == FakeWmCommand::RestoreState && found != clients.end() && found->second.maximised) {
        found->second.maximised = false;
        Place(last, found->second);
    }
    if (command == FakeWmCommand::RestoreBox && found != clients.end() && !found->second.maximised) {
        found->second.box = found->second.normal;
        Place(last, found->second);
    }
    Publish();
    SetCardinals(check, A(testsupport::kFakeWmAnswerProperty), XCB_ATOM_CARDINAL, {e->data.data32[1]});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    left = std::atoi(argv[1]);
    right = std::atoi(argv[2]);
    top = std::atoi(argv[3]);
    bottom = std::atoi(argv[4]);
    stateFirst = std::string(argv[5]) == "state-first";
    x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::printf("failed: no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    root = screen->root;
    screenWidth = screen->width_in_pixels;
    screenHeight = screen->height_in_pixels;
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &redirect))) {
        std::free(error);
        std::printf("failed: another window manager runs\n");
        return 1;
    }
    check = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    SetCardinals(root, A("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, {check});
    SetCardinals(check, A("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, {check});
    const std::string name = "fake";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, check, A("_NET_WM_NAME"), A("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(name.size()), name.c_str());
    SetCardinals(root, A("_NET_SUPPORTED"), XCB_ATOM_ATOM,
                 {A("_NET_SUPPORTED"), A("_NET_SUPPORTING_WM_CHECK"), A("_NET_WM_STATE"),
                  A("_NET_WM_STATE_MAXIMIZED_VERT"), A("_NET_WM_STATE_MAXIMIZED_HORZ"), A("_NET_WM_STATE_FULLSCREEN"),
                  A("_NET_FRAME_EXTENTS"), A("_NET_CLIENT_LIST")});
    xcb_flush(x);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
            Manage(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST:
            Configure(reinterpret_cast<xcb_configure_request_event_t*>(event));
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == A("_NET_WM_STATE")) AskedState(e);
            if (e->type == A(testsupport::kFakeWmCommandMessage)) Command(e);
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t w = (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY
                                       ? reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window
                                       : reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            clients.erase(w);
            if (w == last) last = 0;
            break;
        }
        default:
            break;
        }
        std::free(event);
        xcb_flush(x);
    }
    return 0;
}
