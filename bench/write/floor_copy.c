// The floor of the writing benchmark: copying each file once, the whole of it
// read and written to FILE.copy (created, or truncated when it exists), the
// way cp does. With "cp" instead, each copy is a run of cp FILE FILE.copy.
// The replace modes copy the way a crash-safe save replaces a file: into
// FILE.copy.tmp, then renamed over FILE.copy; "replace" also flushes the new
// file (fdatasync) before the rename and the folder (fsync) after it,
// "replace-unflushed" does neither, so that the two give what the flush costs.
// Prints {"seconds": time of the pass, "files": count, "peakKib": peak RSS}
// (its own VmHWM; in cp mode cp's, from wait4).
//
//   floor_copy <copy|cp|replace|replace-unflushed> <file>...
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long own_peak_kib(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  fclose(status);
  return kib;
}

static char* copy_name(const char* path) {
  char* name = malloc(strlen(path) + 6);
  if (name) sprintf(name, "%s.copy", path);
  return name;
}

static char* temporary_name(const char* path) {
  char* name = malloc(strlen(path) + 10);
  if (name) sprintf(name, "%s.copy.tmp", path);
  return name;
}

// The folder that holds `path`, synced (as a save does after its rename).
static int sync_folder(const char* path) {
  char* folder = strdup(path);
  if (!folder) return -1;
  char* slash = strrchr(folder, '/');
  if (slash) *(slash == folder ? slash + 1 : slash) = '\0';
  const int fd = open(slash ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  free(folder);
  if (fd < 0) return -1;
  const int synced = fsync(fd);
  close(fd);
  return synced;
}

// Reads the whole file in one buffer and writes it out, as a copy that knows
// the file's size can: to FILE.copy, or by way of FILE.copy.tmp and a rename
// (`replace`), flushed first when `flush` is set.
static int copy_file(const char* path, int replace, int flush) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat info;
  if (fstat(in, &info) != 0) return -1;
  char* bytes = malloc((size_t)info.st_size + 1);
  char* target = replace ? temporary_name(path) : copy_name(path);
  if (!bytes || !target) return -1;
  ssize_t got = 0;
  while (got < info.st_size) {
    const ssize_t n = read(in, bytes + got, (size_t)(info.st_size - got));
    if (n <= 0) return -1;
    got += n;
  }
  close(in);
  const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  for (ssize_t put = 0; put < got;) {
    const ssize_t n = write(out, bytes + put, (size_t)(got - put));
    if (n <= 0) return -1;
    put += n;
  }
  if (flush && fdatasync(out) != 0) return -1;
  if (close(out) != 0) return -1;
  if (replace) {
    char* final_name = copy_name(path);
    if (!final_name || rename(target, final_name) != 0) return -1;
    if (flush && sync_folder(final_name) != 0) return -1;
    free(final_name);
  }
  free(target);
  free(bytes);
  return 0;
}

static int run_cp(const char* path, long* peak_kib) {
  char* target = copy_name(path);
  const pid_t child = fork();
  if (child < 0 || !target) return -1;
  if (child == 0) {
    execlp("cp", "cp", path, target, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return -1;
  free(target);
  if (usage.ru_maxrss > *peak_kib) *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int with_cp = strcmp(argv[1], "cp") == 0;
  const int replace = strncmp(argv[1], "replace", 7) == 0;
  const int flush = strcmp(argv[1], "replace") == 0;
  long peak_kib = 0;
  const double start = now();
  for (int i = 2; i < argc; ++i) {
    if ((with_cp ? run_cp(argv[i], &peak_kib) : copy_file(argv[i], replace, flush)) != 0) {
      fprintf(stderr, "floor_copy: cannot copy %s\n", argv[i]);
      return 1;
    }
  }
  const double seconds = now() - start;
  if (!with_cp) peak_kib = own_peak_kib();
  printf("{\"seconds\": %.6f, \"files\": %d, \"peakKib\": %ld}\n", seconds, argc - 2, peak_kib);
  return 0;
}
