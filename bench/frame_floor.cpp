// The least a program can do to show a finished screen: exec, then write the bytes of that
// screen (a file the harness took from Ravlo's own output) in one write. It waits for a line
// on its terminal before it ends, as a dialog waits for its answer.
//
//     ravlo_frame_floor FRAME_FILE
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char frame[1 << 20];
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  ssize_t size = 0;
  for (ssize_t n; (n = read(fd, frame + size, sizeof frame - size)) > 0;) size += n;
  close(fd);
  if (write(STDOUT_FILENO, frame, static_cast<size_t>(size)) != size) return 1;
  char answer;
  while (read(STDIN_FILENO, &answer, 1) == 1 && answer != '\n') {
  }
  return 0;
}
