// Times a program's runs in a folder under several settings of its
// environment, by turns (the order of the settings turning over each
// round), each run from its start to its end as its parent sees them, its
// output dropped. Prints, for each setting, the best and the median time
// and their ratios to the first setting's. With --fresh, every run finds
// the folder as fresh: whatever is in it but the files named "run.*" (its
// Command file) is removed before each run, outside its time.
//   by_turns [--fresh] ROUNDS FOLDER PROGRAM SETTING... -- ARGUMENT...
// A setting is "-" (the environment as it is) or NAME=VALUE[,NAME=VALUE...],
// or "@PATH": the environment as it is and the program at PATH in place of
// PROGRAM (another build of it, weighed by turns against this one).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Removes every entry of the folder but those named "run.*".
void make_fresh(const char* folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("run.", 0) != 0)
      std::filesystem::remove_all(e.path(), ec);
}

}  // namespace

int main(int argc, char** argv) {
  const bool fresh = argc > 1 && std::strcmp(argv[1], "--fresh") == 0;
  if (fresh) {
    --argc;
    ++argv;
  }
  int sep = 4;
  while (sep < argc && std::strcmp(argv[sep], "--") != 0) ++sep;
  if (argc < 5 || sep == 4) {
    std::fprintf(stderr, "by_turns [--fresh] ROUNDS FOLDER PROGRAM SETTING... [-- ARGUMENT...]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  if (rounds < 1 || ::chdir(argv[2]) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  const char* program = argv[3];
  std::vector<std::string> settings(argv + 4, argv + sep);
  std::vector<char*> args = {const_cast<char*>(program)};
  for (int i = sep + 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // Each setting's environment: the one given, with its names set.
  std::vector<std::vector<std::string>> owned(settings.size());
  std::vector<std::vector<char*>> envs(settings.size());
  std::vector<const char*> programs(settings.size(), program);
  for (size_t s = 0; s < settings.size(); ++s) {
    if (settings[s][0] == '@') {
      programs[s] = settings[s].c_str() + 1;
    } else if (settings[s] != "-") {
      size_t at = 0;
      while (at <= settings[s].size()) {
        const size_t comma = std::min(settings[s].find(',', at), settings[s].size());
        owned[s].push_back(settings[s].substr(at, comma - at));
        at = comma + 1;
      }
    }
    for (std::string& o : owned[s]) envs[s].push_back(o.data());
    for (char** e = environ; *e != nullptr; ++e) envs[s].push_back(*e);
    envs[s].push_back(nullptr);
  }
  posix_spawn_file_actions_t drop;
  ::posix_spawn_file_actions_init(&drop);
  ::posix_spawn_file_actions_addopen(&drop, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&drop, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::vector<double>> ms(settings.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t k = 0; k < settings.size(); ++k) {
      const size_t s = r % 2 == 0 ? k : settings.size() - 1 - k;
      if (fresh) make_fresh(".");
      const double t0 = now_ms();
      pid_t pid = -1;
      if (::posix_spawn(&pid, programs[s], &drop, nullptr, args.data(), envs[s].data()) != 0) {
        std::perror(programs[s]);
        return 1;
      }
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0) {
      }
      ms[s].push_back(now_ms() - t0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed under %s\n", programs[s], settings[s].c_str());
        return 1;
      }
    }
  // Each round's time against the first setting's in the same round: the
  // median of those ratios weighs the settings under the same load.
  std::vector<std::vector<double>> pair(settings.size());
  for (size_t s = 0; s < settings.size(); ++s)
    for (int r = 0; r < rounds; ++r) pair[s].push_back(ms[s][r] / ms[0][r]);
  double best0 = 0, median0 = 0;
  for (size_t s = 0; s < settings.size(); ++s) {
    std::sort(ms[s].begin(), ms[s].end());
    std::sort(pair[s].begin(), pair[s].end());
    const double best = ms[s].front(), median = ms[s][ms[s].size() / 2];
    if (s == 0) best0 = best, median0 = median;
    std::printf(
        "%s: best %.3f ms, median %.3f ms; against the first best %.3f, median %.3f, "
        "pair median %.3f\n",
        settings[s].c_str(), best, median, best / best0, median / median0,
        pair[s][pair[s].size() / 2]);
  }
  return 0;
}
