// Writing the base data as a header-array file (the layout of README.md),
// and listing any header-array file through the project's readers.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"
#include "tools/makedb/base_data.hpp"

namespace makedb {
namespace {

constexpr int kUnit = 60;

// The file being written under its temporary name, for the handler of a
// stop signal: set and cleared with the stop signals held off.
struct TempFile {
  char path[4096] = {};
  volatile std::sig_atomic_t set = 0;
};
TempFile g_temp;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// SIGINT, SIGTERM or SIGHUP while the file is written: the temporary file
// goes, then the signal ends the process as it would have.
extern "C" void remove_temp_and_stop(int sig) {
  if (g_temp.set) ::unlink(g_temp.path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Holds the stop signals off while it lives.
class StopsHeld {
 public:
  StopsHeld() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : kStopSignals) sigaddset(&s, sig);
    sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t old_;
};

// The temporary file named for the handler (a name too long for it is not
// named: such a file is still removed on every other road).
void note_temp(const std::string& temp) {
  if (temp.size() >= sizeof g_temp.path) return;
  std::memcpy(g_temp.path, temp.c_str(), temp.size() + 1);
  g_temp.set = 1;
}

void install_temp_removal() {
  struct sigaction sa {};
  sa.sa_handler = remove_temp_and_stop;
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) {
    struct sigaction was {};
    // A signal the caller ignores stays ignored.
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

struct SetDef {
  SetId id;
  const char* header;
  const char* name;  // stored with the arrays over the set; blank: not stored
  const char* longname;
};
const SetDef kSets[] = {
    {SetId::Reg, "SREG", "REG", "Regions"},
    {SetId::Trad, "STRD", "TRAD_COMM", "Traded goods"},
    {SetId::Marg, "SMRG", "MARG_COMM", "Margin goods (within the traded goods)"},
    {SetId::Endw, "SEDW", "ENDW_COMM", "Endowments"},
    {SetId::Invg, "SINV", "INVG_COMM", "Capital goods"},
    {SetId::Kend, "SKEN", "KEND_COMM", "Capital endowments (within the endowments)"},
    {SetId::Outp, "SPRD", "OUTP_COMM", "Produced goods: traded goods, then capital goods"},
    {SetId::Slice, "SSLC", "", "Regions of the single-region slices (the first 20)"},
};

struct ArrayDef {
  const char* header;
  const char* name;
  const char* longname;
  std::vector<double> BaseData::*data;
  std::vector<SetId> sets;
};
using S = SetId;
const ArrayDef kArrays[] = {
    {"FDMK",
     "FIRMDOM_MKT",
     "Firms' purchases of domestic goods, market prices",
     &BaseData::fdmk,
     {S::Trad, S::Outp, S::Reg}},
    {"FDAG",
     "FIRMDOM_AGT",
     "Firms' purchases of domestic goods, agents' prices",
     &BaseData::fdag,
     {S::Trad, S::Outp, S::Reg}},
    {"FMMK",
     "FIRMIMP_MKT",
     "Firms' purchases of imported goods, market prices",
     &BaseData::fmmk,
     {S::Trad, S::Outp, S::Reg}},
    {"FMAG",
     "FIRMIMP_AGT",
     "Firms' purchases of imported goods, agents' prices",
     &BaseData::fmag,
     {S::Trad, S::Outp, S::Reg}},
    {"HDMK",
     "HOUDOM_MKT",
     "Households' purchases of domestic goods, market prices",
     &BaseData::hdmk,
     {S::Trad, S::Reg}},
    {"HDAG",
     "HOUDOM_AGT",
     "Households' purchases of domestic goods, agents' prices",
     &BaseData::hdag,
     {S::Trad, S::Reg}},
    {"HMMK",
     "HOUIMP_MKT",
     "Households' purchases of imported goods, market prices",
     &BaseData::hmmk,
     {S::Trad, S::Reg}},
    {"HMAG",
     "HOUIMP_AGT",
     "Households' purchases of imported goods, agents' prices",
     &BaseData::hmag,
     {S::Trad, S::Reg}},
    {"GDMK",
     "GOVDOM_MKT",
     "Government purchases of domestic goods, market prices",
     &BaseData::gdmk,
     {S::Trad, S::Reg}},
    {"GDAG",
     "GOVDOM_AGT",
     "Government purchases of domestic goods, agents' prices",
     &BaseData::gdag,
     {S::Trad, S::Reg}},
    {"GMMK",
     "GOVIMP_MKT",
     "Government purchases of imported goods, market prices",
     &BaseData::gmmk,
     {S::Trad, S::Reg}},
    {"GMAG",
     "GOVIMP_AGT",
     "Government purchases of imported goods, agents' prices",
     &BaseData::gmag,
     {S::Trad, S::Reg}},
    {"EUMK",
     "ENDUSE_MKT",
     "Firms' purchases of endowments, market prices",
     &BaseData::eumk,
     {S::Endw, S::Outp, S::Reg}},
    {"EUAG",
     "ENDUSE_AGT",
     "Firms' purchases of endowments, agents' prices",
     &BaseData::euag,
     {S::Endw, S::Outp, S::Reg}},
    {"EINC",
     "ENDINCOME",
     "Endowment income of the owners, after income tax",
     &BaseData::einc,
     {S::Endw, S::Reg}},
    {"XMKT",
     "EXPORT_MKT",
     "Exports by source and destination, market prices of the source",
     &BaseData::xmkt,
     {S::Trad, S::Reg, S::Reg}},
    {"XFOB",
     "EXPORT_FOB",
     "Exports by source and destination, fob",
     &BaseData::xfob,
     {S::Trad, S::Reg, S::Reg}},
    {"MCIF",
     "IMPORT_CIF",
     "Imports by source and destination, cif",
     &BaseData::mcif,
     {S::Trad, S::Reg, S::Reg}},
    {"MMKT",
     "IMPORT_MKT",
     "Imports by source and destination, market prices of the destination",
     &BaseData::mmkt,
     {S::Trad, S::Reg, S::Reg}},
    {"MSRV", "MARGSERVICE", "Exports of margin services", &BaseData::msrv, {S::Marg, S::Reg}},
    {"MRTE",
     "MARGROUTE",
     "Margins by good and route (source, destination)",
     &BaseData::mrte,
     {S::Marg, S::Trad, S::Reg, S::Reg}},
    {"SAVR", "REGSAVING", "Saving of the region", &BaseData::savr, {S::Reg}},
    {"SAVK",
     "SAVE_INV",
     "Saving of the region by capital good",
     &BaseData::savk,
     {S::Invg, S::Reg}},
    {"DEPR", "DEPREC", "Depreciation of the capital stock", &BaseData::depr, {S::Reg}},
    {"DEPK",
     "DEPREC_KEND",
     "Depreciation by capital endowment",
     &BaseData::depk,
     {S::Kend, S::Reg}},
    {"KSTK", "CAPSTOCK", "Capital stock at the start of the year", &BaseData::kstk, {S::Reg}},
};

const SetDef& set_def(SetId id) {
  for (const SetDef& s : kSets)
    if (s.id == id) return s;
  return kSets[0];
}

// The error text of a failed write: the status and what the run reported.
std::string why(const kv::QuietRun& q, const kv::Status& st) {
  std::string t = q.text.str();
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return std::string(st.trim()) + (t.empty() ? "" : "\n" + t);
}

bool write_all(kv::QuietRun& q, const BaseData& db, const Progress& progress, std::string& msg) {
  kv::Run& run = q.run;
  kv::Status st;
  // The element table of the arrays' set information: every stored set, in
  // turn; elpos[s] is the 1-based place of set s's first name.
  std::vector<kv::FixedStr<12>> eltab;
  int elpos[kSetCount] = {};
  for (const SetDef& s : kSets) {
    const auto& names = db.set(s.id);
    std::vector<kv::FixedStr<12>> strs(names.size());
    for (size_t i = 0; i < names.size(); ++i) strs[i] = names[i].c_str();
    const int n = static_cast<int>(strs.size());
    kv::PUTCV(run, kUnit, s.header, kv::CStrs(strs), n, 1, n, 12, s.longname, st);
    if (st.error()) {
      msg = std::string("cannot write header ") + s.header + ": " + why(q, st);
      return false;
    }
    if (*s.name) {
      elpos[static_cast<int>(s.id)] = static_cast<int>(eltab.size()) + 1;
      eltab.insert(eltab.end(), strs.begin(), strs.end());
    }
  }
  const int reccap = kv::ha_mmrlr(run);
  std::vector<float> vals;
  // A test's stop: the process stops (SIGSTOP) before it writes the array
  // MAKEDB_STOP_BEFORE names, its file part written under its temporary
  // name, so that a test sends a signal while it writes without a race.
  const char* stop_before = std::getenv("MAKEDB_STOP_BEFORE");
  for (const ArrayDef& a : kArrays) {
    if (stop_before != nullptr && std::strcmp(stop_before, a.header) == 0) ::raise(SIGSTOP);
    if (progress) progress(std::string("  writing ") + a.header);
    kv::HaSetInfo si;
    si.dimsmatch = 1;
    si.setknown = 1;
    si.coeff = a.name;
    int n[7] = {1, 1, 1, 1, 1, 1, 1};
    const int one[7] = {1, 1, 1, 1, 1, 1, 1};
    for (SetId s : a.sets) {
      const int i = si.nargs++;
      si.sets[i] = set_def(s).name;
      si.status[i] = 'k';
      si.elpos[i] = elpos[static_cast<int>(s)];
      n[i] = static_cast<int>(db.set(s).size());
    }
    const std::vector<double>& src = db.*a.data;
    vals.assign(src.begin(), src.end());  // to single precision, nearest
    kv::PUT7RE(run, kUnit, a.header, vals.data(), kv::Section7{n, one, n}, 1, si,
               static_cast<int>(eltab.size()), kv::CStrs(eltab), a.longname, reccap, 0, st);
    if (st.error()) {
      msg = std::string("cannot write header ") + a.header + ": " + why(q, st);
      return false;
    }
  }
  return true;
}

}  // namespace

bool write_base_data(const BaseData& db, const std::string& path, const Progress& progress,
                     std::string& msg) {
  kv::QuietRun q;
  // Written beside the name and renamed over it once complete: a file of
  // the name (or the file a link of the name leads to) is never written
  // into, and stays whole until the new one is.
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::New;
  how.staged = true;
  how.form = kv::FlForm::Unformatted;
  how.access = kv::FlAccess::Sequential;
  // A stop signal while the file is written removes it. A FIFO or
  // character device of the name is written directly, as the stream it is
  // (its wait for a reader, too, ends at a stop signal).
  install_temp_removal();
  std::string temp;
  bool stream = false;
  {
    StopsHeld held;
    const int ios = kv::fl_open(q.run, kUnit, path, how);
    if (ios != 0) {
      msg = "cannot create " + path + ": " + kv::fl_iomsg(ios, path);
      return false;
    }
    stream = kv::fl_is_stream(q.run, kUnit);
    temp = kv::fl_staged_temp(q.run, path);
    if (!stream) note_temp(temp);
  }
  bool ok = write_all(q, db, progress, msg);
  StopsHeld held;
  const int cios = kv::fl_close(q.run, kUnit, !ok);
  if (ok && cios != 0) {
    msg = "cannot close " + path + ": " + kv::fl_iomsg(cios);
    ok = false;
  }
  bool replaced = false;
  if (ok && !stream) {
    if (const int r = kv::fl_commit(q.run, path, replaced); r != 0) {
      msg = "cannot rename the new file to " + path + ": " + kv::fl_iomsg(r);
      ok = false;
    }
  }
  // A file not completed goes, under its temporary name.
  if (!ok && !stream) kv::fl_delete(temp);
  g_temp.set = 0;
  return ok;
}

bool list_file(const std::string& path, std::string& listing, std::string& msg) {
  kv::QuietRun q;
  kv::Run& run = q.run;
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::Old;
  how.form = kv::FlForm::Unformatted;
  how.access = kv::FlAccess::Sequential;
  const int ios = kv::fl_open(run, kUnit, path, how);
  if (ios != 0) {
    msg = "cannot open " + path + ": " + kv::fl_iomsg(ios, path);
    return false;
  }
  kv::Status st;
  std::ostringstream out;
  int count = 0;
  kv::LSTHD2(run, kUnit, true, 1, "MMHEAD", nullptr, count, st);
  std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(std::max(count, 1)));
  if (!st.error()) kv::LSTHD2(run, kUnit, false, count, "MMHEAD", heads.data(), count, st);
  for (int h = 0; h < count && !st.error(); ++h) {
    const kv::Text hd = heads[static_cast<size_t>(h)];
    bool found = false;
    kv::PS4BFS(run, kUnit, hd, found, st);
    if (st.error()) break;
    kv::FixedStr<2> type;
    kv::FixedStr<4> stor;
    kv::FixedStr<70> ln;
    int ndim = 0, sizes[7] = {1, 1, 1, 1, 1, 1, 1};
    kv::RDR2HA(run, kUnit, type, stor, 7, ndim, sizes, ln, st);
    if (st.error()) break;
    // Sizes up to the last one above 1 (the first always).
    int shown = 1;
    for (int i = 0; i < ndim; ++i)
      if (sizes[i] > 1) shown = i + 1;
    out << std::string(hd.p, 4) << "  " << type.trim() << "  ";
    for (int i = 0; i < shown; ++i) out << (i ? " x " : "") << sizes[i];
    out << "  " << ln.trim();
    if (type == "RE") {
      kv::HaSetInfo si;
      kv::HaSetWork w;
      int sz[7];
      kv::GRVDET(run, kUnit, hd, sz, 7, ln, 1, si, 7, type, stor, w, st);
      if (st.error()) break;
      out << "  [" << si.coeff.trim() << ":";
      for (int i = 0; i < si.nargs; ++i) out << (i ? " x " : " ") << si.sets[i].trim();
      out << "]";
    }
    out << "\n";
  }
  if (st.error()) msg = "cannot list " + path + ": " + why(q, st);
  kv::fl_close(run, kUnit, false);
  listing = out.str();
  return !st.error();
}

}  // namespace makedb
