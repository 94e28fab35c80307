// The tests' small model run in-process over the outputs of an earlier run
// while a folder is renamed under it: the run's folder, a folder above it,
// or the folder of an output named by its absolute name. The run reaches
// its own files through the folder it made them in: the earlier file is
// never written into, and the outputs take their names in the folder where
// it now is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "models/testmodel2/model.hpp"
#include "tests/models/testmodel_fixture.hpp"
#include "tests/program/program_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;

// Renames a folder the moment the run opens its output again after
// making it (the first open for writing of a name ending in `target` that
// creates nothing, after one that made it; the lock's open reads), and
// counts the opens.
struct MoveAtReopen {
  MoveAtReopen(kv::Run& run, std::string target, fs::path from, fs::path to)
      : sys(run.mod<kv::KVFLAY>().sys),
        real(sys),
        target(std::move(target)),
        from(std::move(from)),
        to(std::move(to)) {
    kv::FlSys s = real;
    s.ctx = this;
    s.open = [](void* c, const char* name, int flags, int mode) {
      MoveAtReopen& k = *static_cast<MoveAtReopen*>(c);
      if (std::string_view(name).ends_with(k.target)) {
        if ((flags & O_CREAT) != 0) {
          k.made = true;
        } else if (k.made && !k.moved && (flags & O_ACCMODE) != O_RDONLY) {
          fs::rename(k.from, k.to);
          k.moved = true;
        }
      }
      return k.real.open(k.real.ctx, name, flags, mode);
    };
    sys = s;
  }
  ~MoveAtReopen() { sys = real; }
  kv::FlSys& sys;
  kv::FlSys real;
  std::string target;
  fs::path from, to;
  bool made = false, moved = false;
};

class MovedFolder : public ModelRun {
 protected:
  // The run's folder, proj under top, holding the Command file and the data.
  fs::path proj() const { return dir / "top" / "proj"; }
  void setup_folder() const {
    fs::create_directories(proj());
    fs::create_directory(dir / "elsewhere");
  }
  // The data files and the Command file (OUT named by out) into the run's
  // folder.
  void prepare(const BaseData& b, const std::string& out) {
    data(b);
    for (const char* f : {"base.har", "years.txt"}) fs::rename(dir / f, proj() / f);
    std::string cmf = tm2test::kCommandFile;
    const std::string plain = "file OUT = out.har ;";
    cmf.replace(cmf.find(plain), plain.size(), "file OUT = " + out + " ;");
    std::ofstream(proj() / "run.cmf", std::ios::binary) << cmf;
  }
  // Runs the model in `at`; a folder moved at the reopen of the output
  // when `from` is given.
  int go(const fs::path& at, std::string& out, const fs::path& from = {}, const fs::path& to = {}) {
    progtest::CmfRun p("testmodel2", "run.cmf", path("bin/testmodel2"));
    const fs::path back = fs::current_path();
    fs::current_path(at);
    int code = -1;
    {
      MoveAtReopen move(p.run, "out.har", from.empty() ? fs::path("/nonexistent") : from, to);
      if (from.empty()) move.moved = true;
      code = p.go(kv::testmodel2::model_program());
      EXPECT_TRUE(move.moved);
    }
    fs::current_path(back);
    out = p.out.str();
    return code;
  }
};

TEST_F(MovedFolder, TheRunWritesItsOwnFileAndCommitsItInTheMovedFolder) {
  setup_folder();
  const struct {
    const char* what;
    const char* out;    // OUT as the Command file names it
    fs::path from, to;  // the folder renamed
    fs::path output;    // the output's folder afterwards
  } cases[] = {
      {"the run's folder", "out.har", dir / "top/proj", dir / "top/proj2", dir / "top/proj2"},
      {"a folder above", "out.har", dir / "top", dir / "top2", dir / "top2/proj"},
      {"the output's own folder", "", dir / "elsewhere", dir / "moved", dir / "moved"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(dir / "top");
    fs::remove_all(dir / "elsewhere");
    fs::remove_all(dir / "moved");
    fs::remove_all(dir / "top2");
    setup_folder();
    const std::string out = *k.out ? std::string(k.out) : (dir / "elsewhere/out.har").string();
    const fs::path first_at = *k.out ? proj() / "out.har" : dir / "elsewhere/out.har";
    // The earlier run's output, and a second name of it outside the
    // folders that move, which shows whether the file itself is written.
    prepare(BaseData{}, out);
    std::string text;
    ASSERT_EQ(go(proj(), text), 0) << text;
    const std::string earlier = support::read_file(first_at);
    ASSERT_FALSE(earlier.empty());
    ASSERT_EQ(::link(first_at.c_str(), (dir / "second-name").c_str()), 0);
    // The run over it, with other data.
    BaseData b;
    b.val[0] = 99.5f;
    prepare(b, out);
    const int code = go(proj(), text, k.from, k.to);
    EXPECT_EQ(code, 0) << text;
    EXPECT_FALSE(has(text, "Duplicate headers")) << text;
    // The earlier file was never written: its other name keeps its bytes.
    EXPECT_TRUE(support::read_file(dir / "second-name") == earlier);
    // The new output took its name where its folder is now.
    const std::string now = support::read_file(k.output / "out.har");
    EXPECT_FALSE(now.empty());
    EXPECT_FALSE(now == earlier);
    EXPECT_TRUE(has(text, "'" + (k.output / "out.har").string() + "'")) << text;
    fs::remove(dir / "second-name");
  }
}

}  // namespace
