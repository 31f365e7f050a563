// Runs one program in a pseudo-terminal for the benchmark harness, so that what is measured
// is the program and not the harness:
//
//     ravlo_pty_drive COLUMNS ROWS DIRECTORY PROGRAM [ARGUMENT...]
//
// The harness writes commands on standard input: "k N\n" and N bytes to type them, "t\n" to
// end the program with SIGTERM. Standard output carries, in order, "o T N\n" and the N bytes
// the program wrote, "s T\n" when typed bytes were written, and at the end
// "x STATUS MAXRSS_KIB T\n", where T is nanoseconds since just before the fork and MAXRSS
// the program's peak resident memory from wait4.
//
// Output is read and stamped the moment it comes, whatever the harness is doing: what the
// harness has not taken yet waits here. The program is forked from this small process, so
// its peak memory does not start from the harness's. Plain system calls only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

timespec g_start;
int g_child_pipe[2] = {-1, -1};

long long since_start() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - g_start.tv_sec) * 1000000000LL + (now.tv_nsec - g_start.tv_nsec);
}

void on_child(int) {
  const int saved = errno;
  const char byte = 0;
  (void)!write(g_child_pipe[1], &byte, 1);
  errno = saved;
}

void append_line(std::string& out, const char* format, long long a, long long b = 0,
                 long long c = 0) {
  char line[96];
  const int length = snprintf(line, sizeof line, format, a, b, c);
  out.append(line, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s COLUMNS ROWS DIRECTORY PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
  const char* slave_name = ptsname(master);
  if (!slave_name) return 2;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(atoi(argv[1]));
  size.ws_row = static_cast<unsigned short>(atoi(argv[2]));
  if (pipe2(g_child_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 2;
  struct sigaction child {};
  child.sa_handler = on_child;
  child.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &child, nullptr);
  signal(SIGPIPE, SIG_IGN);

  clock_gettime(CLOCK_MONOTONIC, &g_start);
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name, O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    ioctl(slave, TIOCSWINSZ, &size);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(argv[3]) != 0) _exit(127);
    execvp(argv[4], argv + 4);
    _exit(127);
  }

  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  std::string to_harness;    // records not yet taken by the harness
  std::string from_harness;  // commands not yet complete
  bool master_open = true;
  bool harness_open = true;
  bool reaped = false;
  char buffer[65536];
  for (;;) {
    if (reaped && to_harness.empty()) return 0;
    pollfd fds[4] = {{master_open ? master : -1, POLLIN, 0},
                     {harness_open ? STDIN_FILENO : -1, POLLIN, 0},
                     {g_child_pipe[0], POLLIN, 0},
                     {to_harness.empty() ? -1 : STDOUT_FILENO, POLLOUT, 0}};
    if (poll(fds, 4, -1) < 0 && errno != EINTR) return 2;

    if (master_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        append_line(to_harness, "o %lld %lld\n", since_start(), n);
        to_harness.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        master_open = false;  // EIO: every holder of the terminal has closed it
      }
    }
    if (harness_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        from_harness.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        harness_open = false;
      }
    }
    for (;;) {  // every complete command
      const std::size_t end = from_harness.find('\n');
      if (end == std::string::npos) break;
      if (from_harness[0] == 't') {
        kill(pid, SIGTERM);
        from_harness.erase(0, end + 1);
        continue;
      }
      const std::size_t count = strtoull(from_harness.c_str() + 2, nullptr, 10);
      if (from_harness.size() < end + 1 + count) break;
      const char* keys = from_harness.data() + end + 1;
      for (std::size_t done = 0; done < count;) {
        const ssize_t n = write(master, keys + done, count - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
      }
      append_line(to_harness, "s %lld\n", since_start());
      from_harness.erase(0, end + 1 + count);
    }
    if (fds[2].revents & POLLIN) {
      char drain[64];
      while (read(g_child_pipe[0], drain, sizeof drain) > 0) {
      }
      int status = 0;
      rusage usage{};
      if (!reaped && wait4(pid, &status, WNOHANG, &usage) == pid) {
        const long long ended = since_start();
        // What the program wrote before it ended still comes first.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        ssize_t n;
        while (master_open && (n = read(master, buffer, sizeof buffer)) > 0) {
          append_line(to_harness, "o %lld %lld\n", since_start(), n);
          to_harness.append(buffer, static_cast<std::size_t>(n));
        }
        append_line(to_harness, "x %lld %lld %lld\n", status, usage.ru_maxrss, ended);
        reaped = true;
      }
    }
    if (!to_harness.empty()) {
      const ssize_t n = write(STDOUT_FILENO, to_harness.data(), to_harness.size());
      if (n > 0) to_harness.erase(0, static_cast<std::size_t>(n));
      if (n < 0 && errno == EPIPE) return 0;
    }
  }
}
