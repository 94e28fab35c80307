// The two built programs run from the build and end as they should.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Result {
  std::string out;
  int code = -1;
  std::vector<std::string> left;  // files left in the directory
};

// Runs the program in a fresh temporary directory with the given arguments.
Result run_program(const std::string& name, const std::string& args) {
  char tmpl[] = "/tmp/mk_programs_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  EXPECT_NE(dir, nullptr);
  const std::string cmd = std::string("cd '") + dir + "' && '" + MK_BIN_DIR + "/" + name + "' " + args +
                          " </dev/null 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (const auto& e : std::filesystem::directory_iterator(dir)) r.left.push_back(e.path().filename().string());
  std::filesystem::remove_all(dir);
  return r;
}

TEST(Programs, RunToCompletionWithExitCodeZero) {
  for (const char* name : {"tessarex", "parvose8"}) {
    const Result r = run_program(name, "");
    EXPECT_EQ(r.code, 0) << name << "\n" << r.out;
    EXPECT_NE(r.out.find(" --->  Beginning the preliminary pass (aimed at sets and subsets).\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" --->  Beginning the reads, formulas (etc).\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" (The program has completed without error.)\n"), std::string::npos) << r.out;
    // The temporary log is gone at the end of start-up.
    EXPECT_TRUE(r.left.empty()) << r.left.front();
  }
}

TEST(Programs, OwnCommandLineWordWithoutCommandFileEndsWithExitCodeOne) {
  for (const char* name : {"tessarex", "parvose8"}) {
    const Result r = run_program(name, "-si=4");
    EXPECT_EQ(r.code, 1) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                         "   (E-Options on command line allowed only if also have \"-cmf\")\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" (The program terminated with an error.)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Beginning the preliminary pass"), std::string::npos) << r.out;
    // An error before the end of start-up keeps the temporary log as the LOG file.
    EXPECT_EQ(r.left, std::vector<std::string>{"kvxx1.log"});
  }
}

}  // namespace
