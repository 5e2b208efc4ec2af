// The floor: what it costs just to open each file, read its first 64 KiB and
// close it. Prints {"rate": files per second, "maxRssKb": peak memory}.
//
//   floor <seconds> <file>...
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const double seconds = atof(argv[1]);
  static char buffer[65536];
  long files = 0;
  const double start = now();
  double elapsed = 0;
  do {
    for (int i = 2; i < argc; ++i, ++files) {
      const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 1;
      if (read(fd, buffer, sizeof buffer) <= 0) return 1;
      close(fd);
    }
    elapsed = now() - start;
  } while (elapsed < seconds);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("{\"rate\": %.1f, \"maxRssKb\": %ld}\n", (double)files / elapsed, usage.ru_maxrss);
  return 0;
}
