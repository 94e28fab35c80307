/*
 * Writes the two lists of an AuxImage to disk, the records one by one and the arrays under their
 * headers. Each writer opens a staged file, stops at the first failed item and hands its result to
 * finish, which closes the unit and renames the file into place only if all went well.
 */
#include "tools/axwrite/aux_emit.hpp"

#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"

namespace kv::axw {
namespace {

// Shared by both writers, so one file must be closed before the other is opened; finish does that
// on success and failure alike.
constexpr int kUnit = 60;

bool open_new(Run& run, const std::string& path, std::string& msg) {
  // Written beside the name and renamed over it once complete, never
  // into a file of the name or through a link.
  FlOpenSpec how;
  how.status = FlStatus::New;
  how.staged = true;
  how.form = FlForm::Unformatted;
  how.access = FlAccess::Sequential;
  const int ios = fl_open(run, kUnit, path, how);
  if (ios != 0) {
    msg = "cannot create " + path + ": " + fl_iomsg(ios, path);
    return false;
  }
  return true;
}

bool finish(Run& run, const std::string& path, bool ok, std::string& msg) {
  const std::string temp = fl_staged_temp(run, path);
  const int ios = fl_close(run, kUnit, !ok);
  if (ok && ios != 0) {
    msg = "cannot close " + path + ": " + fl_iomsg(ios);
    fl_delete(temp);
    return false;
  }
  // msg already tells of the failed write, so the result of the close is not reported over it.
  if (!ok) return false;
  bool replaced = false;
  if (const int r = fl_commit(run, path, replaced); r != 0) {
    msg = "cannot rename the new file to " + path + ": " + fl_iomsg(r);
    fl_delete(temp);
    return false;
  }
  return true;
}

}  // namespace

bool write_axs(Run& run, const AuxImage& img, const std::string& path, std::string& msg) {
  if (!open_new(run, path, msg)) return false;
  bool ok = true;
  for (const AxsRecord& r : img.axs) {
    const int ios = rl_write(run, kUnit, r.payload.data(), r.payload.size(), true);
    if (ios != 0) {
      msg = "cannot write " + path + ": " + fl_iomsg(ios);
      ok = false;
      break;
    }
  }
  return finish(run, path, ok, msg);
}

bool write_axt(Run& run, const AuxImage& img, const std::string& path, std::string& msg) {
  if (!open_new(run, path, msg)) return false;
  bool ok = true;
  Status st;
  for (const AxtArray& a : img.axt) {
    if (a.chars) {
      std::vector<char> buf;
      // The strings were padded or cut to slen when the image was built, so they lie end to end at
      // a fixed stride.
      for (const std::string& s : a.strs) buf.insert(buf.end(), s.begin(), s.end());
      if (buf.empty()) buf.assign(static_cast<size_t>(a.slen), ' ');
      const int n = static_cast<int>(a.strs.size());
      // An empty array still passes one blank string and a declared size of 1, but a count of 0:
      // CSRT, with no flags, gives sizes 1 and 0.
      PUTCV(run, kUnit, a.header, CStrs(buf.data(), a.slen), n > 0 ? n : 1, 1, n, a.slen, "", st);
    } else {
      std::vector<int32_t> v = a.ints;
      if (v.empty()) v.push_back(0);
      PUTIM(run, kUnit, a.header, v.data(), a.n1 > 0 ? a.n1 : 1, a.n2 > 0 ? a.n2 : 1, a.n1, a.n2,
            "", st);
    }
    if (st.error()) {
      msg = "cannot write header \"" + a.header + "\" to " + path + ": " + std::string(st.trim());
      ok = false;
      break;
    }
  }
  return finish(run, path, ok, msg);
}

}  // namespace kv::axw
