// For the terminal tests: does what a shell with job control does for a foreground command, so
// that a stop signal really stops it (the system ignores SIGTSTP in a process group that no
// shell controls). Runs the command in a process group of its own in the terminal's
// foreground, writes its pid to a file, and ends with its status once it has ended.
//
//   foreground_job PID_FILE COMMAND [ARGUMENT...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: foreground_job PID_FILE COMMAND [ARGUMENT...]\n");
    return 2;
  }
  signal(SIGTTOU, SIG_IGN);  // to hand the terminal on and take it back
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  setpgid(child, child);
  tcsetpgrp(STDIN_FILENO, child);
  std::ofstream(argv[1]) << child << "\n";
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  tcsetpgrp(STDIN_FILENO, getpgrp());
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
