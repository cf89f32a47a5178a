#include "session_bus.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace quolvex::gtk {
namespace {

// A bus that takes a connection. Only the transport is tried: GLib's shared
// connection, made later, is the one that authenticates.
bool answers(const char* address) {
    if (!g_dbus_is_supported_address(address, nullptr)) return false;
    g_autoptr(GIOStream) stream =
        g_dbus_address_get_stream_sync(address, nullptr, nullptr, nullptr);
    return stream != nullptr;
}

// Where GLib looks when the environment names no bus: the user's bus socket in
// the runtime folder. X11 autolaunching, GLib's last resort, is left out: it
// starts a bus that outlives the client, and the engine's sandbox cannot use it.
bool session_bus_answers() {
    const char* named = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named != nullptr && *named != '\0') return answers(named);
    g_autofree char* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    struct stat status {};
    if (stat(socket, &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != getuid()) {
        return false;
    }
    g_autofree char* escaped = g_dbus_address_escape_value(socket);
    const std::string address = std::string("unix:path=") + escaped;
    return answers(address.c_str());
}

// In the bus daemon between fork and exec: it ends with the client (the
// parent's death is delivered when the forking thread, the main one, ends),
// and keeps out of the client's process group, so that a terminal's Control+C
// or a group's SIGTERM leaves the bus to the client's orderly end.
void bus_daemon_setup(gpointer parent) noexcept {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != *static_cast<pid_t*>(parent)) _exit(1);
    setpgid(0, 0);
}

// The first line the daemon writes on `fd`: its address.
result<std::string> read_address(int fd) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) {
            return error{error_kind::platform, "dbus-daemon gave no address within 10 s"};
        }
        const ssize_t count = read(fd, &c, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return error{error_kind::platform, "dbus-daemon ended without an address"};
        line += c;
    }
    line.pop_back();
    return line;
}

status start_private_bus() {
    g_autofree char* daemon = g_find_program_in_path("dbus-daemon");
    if (daemon == nullptr) {
        return error{error_kind::platform,
                     "no session bus (none that answers in DBUS_SESSION_BUS_ADDRESS or "
                     "$XDG_RUNTIME_DIR/bus), and no dbus-daemon to start one for the client: "
                     "install the package dbus-daemon, or start the client in a session with "
                     "a bus"};
    }
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return error{error_kind::platform, "cannot make a pipe for the private session bus"};
    }
    const int print_to = 3;
    const std::string print_address = "--print-address=" + std::to_string(print_to);
    const char* argv[] = {daemon, "--session", "--nofork", print_address.c_str(), nullptr};
    const int source_fds[] = {pipe_ends[1]};
    const int target_fds[] = {print_to};
    pid_t parent = getpid();
    GPid pid = 0;
    g_autoptr(GError) failure = nullptr;
    // Not reaped by GLib: that would put a short-lived process between the two,
    // whose end would end the daemon at once.
    const bool started = g_spawn_async_with_pipes_and_fds(
        nullptr, argv, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
        bus_daemon_setup, &parent, -1, -1, -1, source_fds, target_fds, 1, &pid, nullptr, nullptr,
        nullptr, &failure);
    close(pipe_ends[1]);
    if (!started) {
        close(pipe_ends[0]);
        return error{error_kind::platform,
                     std::string("no session bus, and dbus-daemon could not start one: ") +
                         failure->message};
    }
    result<std::string> address = read_address(pipe_ends[0]);
    close(pipe_ends[0]);
    if (!address) {
        kill(pid, SIGTERM);
        return error{error_kind::platform, "no session bus, and dbus-daemon could not start one: " +
                                               address.error().message};
    }
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address.value().c_str(), TRUE);
    g_unsetenv("DBUS_STARTER_ADDRESS");
    g_unsetenv("DBUS_STARTER_BUS_TYPE");
    return {};
}

}  // namespace

status ensure_session_bus() {
    if (session_bus_answers()) return {};
    return start_private_bus();
}

}  // namespace quolvex::gtk
