// The floor of a program's run: the work the run cannot avoid, and nothing
// more, in a process of its own linked as the programs are (so that it
// starts as fast):
// - the database read with one read into an area of its size taken fresh
//   from the system with the large-page hint, as the run keeps its inputs;
// - ARRAY-BYTES bytes of arrays in one fresh area with the same hint, every
//   byte written once, as the run computes every coefficient;
// - each FILE of BYTES bytes written from those arrays (from the database's
//   bytes when ARRAY-BYTES is 0, over again where the file is longer) with
//   one write to a temporary name beside it, "part-floor-<process>-<name>",
//   created exclusively, then closed and renamed to its name (over an
//   earlier file of that name), as the run writes its outputs.
// No other memory is touched and nothing else is written. Exit code 0, or 1
// with a line on the error stream when a step fails.
//
//   build/bin/run_floor DATABASE ARRAY-BYTES [FILE BYTES]...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/large_memory.hpp"

namespace {

int fail(const char* what, const char* name) {
  std::fprintf(stderr, "run_floor: %s %s: %s\n", what, name, std::strerror(errno));
  return 1;
}

// Writes n bytes from p in one write, continued where it moves fewer.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int floor_run(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: run_floor DATABASE ARRAY-BYTES [FILE BYTES]...\n");
    return 1;
  }
  const char* db = argv[1];
  const size_t arrays = std::strtoull(argv[2], nullptr, 10);
  const int in = open(db, O_RDONLY | O_CLOEXEC);
  struct stat sb {};
  if (in < 0 || fstat(in, &sb) != 0) return fail("cannot read", db);
  const size_t size = static_cast<size_t>(sb.st_size);
  char* data = static_cast<char*>(kv::large_alloc(size));
  if (data == nullptr && size > 0) return fail("no memory for", db);
  kv::advise_large(data, size);
  for (size_t got = 0; got < size;) {
    const ssize_t r = read(in, data + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return fail("cannot read", db);
    got += static_cast<size_t>(r);
  }
  close(in);
  const char* from = data;
  size_t from_size = size;
  if (arrays > 0) {
    char* a = static_cast<char*>(kv::large_alloc(arrays));
    if (a == nullptr) return fail("no memory for the arrays of", db);
    kv::advise_large(a, arrays);
    std::memset(a, 1, arrays);
    from = a;
    from_size = arrays;
  }
  for (int k = 3; k + 1 < argc; k += 2) {
    const std::string name = argv[k];
    size_t left = std::strtoull(argv[k + 1], nullptr, 10);
    const size_t slash = name.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    const std::string temp =
        name.substr(0, at) + "part-floor-" + std::to_string(getpid()) + "-" + name.substr(at);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot create", temp.c_str());
    while (left > 0) {
      const size_t n = left < from_size ? left : from_size;
      if (from_size == 0 || !write_all(fd, from, n)) {
        close(fd);
        unlink(temp.c_str());
        return fail("cannot write", temp.c_str());
      }
      left -= n;
    }
    if (close(fd) != 0 || rename(temp.c_str(), name.c_str()) != 0) {
      unlink(temp.c_str());
      return fail("cannot complete", name.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return floor_run(argc, argv); }
