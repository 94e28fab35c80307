// The element-name scratch file and the element store at start-up.
#include "includes/startup_elements.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "includes/set_elements.hpp"
#include "modules/allocators.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/direct_records.hpp"
#include "startup/suffix_table.hpp"

namespace kv {

namespace {

constexpr int kNameLen = 12;  // record length: one element name

// Creates the scratch file on unit, exclusively and never through a link:
// first under the Command file's name with ".el2" for ".cmf", then, when
// that name is taken, under a temporary name no file has yet; when a name
// cannot be made for another reason, in the temporary folder.
bool create_work_file(Run& run, int unit, Status& st) {
  const std::string_view cmf = run.get<KVBAS1>().CMDFIL.trim();
  std::string name;
  if (cmf.size() > 4 && eq_fixed_nocase(Text(cmf.substr(cmf.size() - 4)), ".cmf")) {
    name = std::string(cmf.substr(0, cmf.size() - 4)) + ".el2";
  }
  FlOpenSpec how;
  how.status = FlStatus::New;
  how.form = FlForm::Unformatted;
  how.access = FlAccess::Direct;
  how.recl = kNameLen;
  how.scratch = true;
  auto made = [&](const std::string& n, int& ios) {
    name = n;
    ios = fl_open(run, unit, n, how);
    if (ios == 0) fl_set_temporary(run, unit);
    return ios == 0;
  };
  int ios = kIosExists;
  if (!name.empty() && made(name, ios)) return true;
  for (int attempt = 0; attempt < 5 && ios == kIosExists; ++attempt) {
    FixedStr<512> tmp;
    KVTMPN(run, ".el2", tmp, st);
    if (st.error()) return false;
    if (made(std::string(tmp.trim()), ios)) return true;
  }
  for (int n = 1; n <= 100; ++n) {
    if (made(temp_folder_name(".el2", n), ios)) return true;
    if (ios != kIosExists) break;
  }
  KVTO1(run, "\\n **UNABLE TO OPEN FILE \\b'%t'.", name, 0, st);
  return false;
}

}  // namespace

void QGRFE(Run& run, int axtun, int& el2un, Status& st) {
  Trace tr(run, "QGRFE ", st);
  auto& t = run.mod<RVINC5>();
  KVUNI2(run, "new", el2un, "EL2UN", st);
  if (st.error()) return;
  KVSEFO(run, false, st);
  if (st.error()) return;
  element_file_gone(run, el2un);
  if (!create_work_file(run, el2un, st)) {
    if (st.error()) return;
    return tr.fail("E-EL2UN not open");
  }
  KVSEFO(run, true, st);
  if (st.error()) return;
  // Any failure from here deletes the file before it returns.
  auto failed = [&] {
    if (!st.error()) return false;
    fl_close(run, el2un, true);
    return true;
  };
  FixedStr<70> longname;
  GETIMC(run, axtun, "ELAD", t.ELAD.data(), t.MMNST, 1, t.NUMST, 1, longname, st);
  if (failed()) return;
  int64_t count = 0;
  for (int i = 1; i <= t.NUMST; ++i) {
    if (t.STELST(i) == 'f') count += std::max(0, t.SZUB(i));
  }
  // The names must fit the element positions and the file that holds them.
  if (count > INT32_MAX || count * kNameLen > fl_size(run, axtun)) {
    tr.internal("E-Element names of the Auxiliary Table file not consistent");
    return (void)failed();
  }
  std::vector<FixedStr<kNameLen>> list(static_cast<size_t>(std::max<int64_t>(1, count)));
  GETCVC(run, axtun, "STEL", Strs(list), static_cast<int>(list.size()), 1, static_cast<int>(count),
         kNameLen, longname, st);
  if (failed()) return;
  run.mod<QGPROGM>().TPSTEL = static_cast<int>(count);
  for (int i = 1; i <= t.NUMST; ++i) {
    if (t.ELAD(i) <= 0) continue;
    if (int64_t{t.ELAD(i)} - 1 + std::max(0, t.SZUB(i)) > count) {
      tr.internal("E-Element names of the Auxiliary Table file not consistent");
      return (void)failed();
    }
    for (int j = 1; j <= t.SZUB(i); ++j) {
      const int pos = t.ELAD(i) - 1 + j;
      QBPTRC(run, el2un, pos, list[static_cast<size_t>(pos - 1)], st);
      if (failed()) return;
    }
  }
}

void QGTEM(Run& run, int el2un, Status& st) {
  Trace tr(run, "QGTEM ", st);
  auto& t = run.mod<RVINC5>();
  auto& el = run.mod<RVINC3>();
  const QGPROGM& m = run.get<QGPROGM>();
  // The file goes whatever happens here.
  auto done = [&] {
    element_file_gone(run, el2un);
    Status own;
    CLFILE(run, el2un, "delete", st.error() ? own : st);
  };
  ALLEL(run, 'p', m.TPSTEL, st);
  if (st.error()) return done();
  if (m.PRELIMMODE && m.RTELPL) {
    for (int r = 1; r <= m.TPSTEL; ++r) {
      QBGTRC(run, el2un, r, el.STEL(r), st);
      if (st.error()) return done();
    }
  } else {
    for (int i = 1; i <= t.NUMST; ++i) {
      if (t.STELST(i) != 'f') continue;
      if (t.ELAD(i) < 1) {
        tr.internal("E-Element names of the Auxiliary Table file not consistent");
        return done();
      }
      INCPAR(run, t.ELAD(i) - 1 + t.SZUB(i), el.MMEL, "MMEL", st);
      if (st.error()) return done();
      for (int r = t.ELAD(i); r <= t.ELAD(i) - 1 + t.SZUB(i); ++r) {
        QBGTRC(run, el2un, r, el.STEL(r), st);
        if (st.error()) return done();
      }
    }
  }
  done();
}

void QGMELS(Run& run) {
  auto& t = run.mod<RVINC5>();
  for (int i = 1; i <= t.NUMST; ++i) {
    if (t.STELST(i) != 'u') t.STELST(i) = 'k';
  }
}

}  // namespace kv
