#include "platform/dos/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals/signals.h"

extern char** environ;

namespace ravlo::dos::detail {

namespace {

// While a child runs in the terminal, Ctrl+C and Ctrl+\ are the child's business: the
// launcher ignores them until the child has ended, as system() does.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
    // A SIGCHLD handler elsewhere must not reap the child before we wait for it.
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &child_ended, &old_mask_);
  }
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &old_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
  sigset_t old_mask_{};
};

}  // namespace

SpawnResult spawn_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::string& directory, ChildFiles files) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {false, errno};
  FileDescriptor report_read(report[0]);
  FileDescriptor report_write(report[1]);

  signals::note_inherited_dispositions();  // before the interrupts are ignored for the wait
  IgnoreTerminalSignals ignore_while_waiting;
  // No handler of ours may run in the child, and a signal that ends us must know the child
  // from the moment it exists: everything is blocked across the fork.
  sigset_t everything;
  sigset_t before_fork;
  sigfillset(&everything);
  ::pthread_sigmask(SIG_BLOCK, &everything, &before_fork);
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before_fork, nullptr);
    return {false, error};
  }
  if (child == 0) {
    // The game starts with the dispositions Ravlo was started with: an interrupt it may
    // handle, a hang-up ignored under nohup.
    signals::reset_in_child();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = 0;
    if (files.input >= 0 && ::dup2(files.input, STDIN_FILENO) < 0) failure = errno;
    if (!failure && files.output >= 0 && ::dup2(files.output, STDOUT_FILENO) < 0) failure = errno;
    if (!failure && ::chdir(directory.c_str()) != 0) failure = errno;
    if (!failure) {
      ::execve(program.c_str(), argv.data(), envp.data());
      failure = errno;
    }
    while (::write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  signals::child_started(child);
  ::pthread_sigmask(SIG_SETMASK, &before_fork, nullptr);
  report_write.reset();
  int failure = 0;
  ssize_t got;
  while ((got = ::read(report_read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  // Waits without reaping first, so that the child's number stays its own until the record
  // of it is cleared: a signal meanwhile can only reach this child.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  signals::child_ended();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) return {false, failure};
  return {true, 0};
}

std::vector<std::string> child_environment(const std::map<std::string, std::string>& own) {
  std::vector<std::string> result;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::string name(text.substr(0, text.find('=')));
    if (name == "COMSPEC" || name == "PATH" || own.contains(name)) continue;
    result.emplace_back(text);
  }
  for (const auto& [name, value] : own) result.push_back(name + "=" + value);
  return result;
}

}  // namespace ravlo::dos::detail
