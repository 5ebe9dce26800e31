// Plays a file into a new pseudo-terminal, for the receive benchmarks: the
// master stands for the receiver, the slave is the device the program under
// test opens.
//
//   rowa_ptyfeed FILE CHUNK INTERVAL_US SLAVE_FILE
//
// Writes the slave's path to SLAVE_FILE, waits until a program has put the
// slave into raw mode (and half a second more, so that its set-up flush is
// over), then writes FILE in writes of CHUNK bytes, one every INTERVAL_US
// microseconds on a fixed schedule (0: as fast as the reader takes them;
// CHUNK 0: the whole file in one write). Prints "start" as it begins and
// the seconds the writing took when it is done, and keeps the master open until its standard input ends, so the reader
// sees no hang-up while it drains.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

static double now_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

static bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fputs("usage: rowa_ptyfeed FILE CHUNK INTERVAL_US SLAVE_FILE\n", stderr);
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> data;
  uint8_t buf[1 << 16];
  for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) data.insert(data.end(), buf, buf + n);
  fclose(in);
  const size_t chunk = static_cast<size_t>(atol(argv[2]));
  const long interval_us = atol(argv[3]);

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  char slave[64];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slave, sizeof slave) != 0) {
    perror("pseudo-terminal");
    return 1;
  }
  FILE* out = fopen(argv[4], "w");
  if (!out || fprintf(out, "%s\n", slave) < 0 || fclose(out) != 0) {
    perror(argv[4]);
    return 1;
  }

  // The slave starts in canonical mode with echo; a reader that has set it
  // raw has opened it and is ready.
  for (;;) {
    termios t;
    if (tcgetattr(master, &t) == 0 && !(t.c_lflag & (ICANON | ECHO))) break;
    usleep(20000);
  }
  usleep(500000);

  puts("start");
  fflush(stdout);
  const double start = now_s();
  const size_t step = chunk == 0 ? data.size() : chunk;
  for (size_t off = 0, i = 0; off < data.size(); off += step, ++i) {
    if (interval_us > 0) {
      const double due = start + static_cast<double>(i) * interval_us * 1e-6;
      const double wait = due - now_s();
      if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
    }
    const size_t n = data.size() - off < step ? data.size() - off : step;
    if (!write_all(master, data.data() + off, n)) {
      perror("write");
      return 1;
    }
  }
  printf("%.3f\n", now_s() - start);
  fflush(stdout);
  while (fread(buf, 1, sizeof buf, stdin) > 0) {
  }
  close(master);
  return 0;
}
