// The synthetic base data: its sizes, its sets and the flows the generator
// fills, in double precision until they are written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace makedb {

struct DbSize {
  std::string name;
  int nreg = 0, ntrad = 0, nmarg = 0, nendw = 0, ninv = 0;
};

// small, medium or full; false for another name.
bool db_size(const std::string& name, DbSize& out);

// The sets stored on the file, in the order of the layout table.
enum class SetId { Reg, Trad, Marg, Endw, Invg, Kend, Outp, Slice };
constexpr int kSetCount = 8;

struct BaseData {
  DbSize size;
  std::vector<std::string> names[kSetCount];  // element names of each set
  std::vector<int> margpos;  // 0-based place of each margin good in the traded goods
  int captpos = 0;           // 0-based place of the capital endowment

  // Arrays stored first index fastest; G traded goods, P produced goods
  // (traded then capital), E endowments, M margin goods, R regions.
  std::vector<double> fdmk, fdag, fmmk, fmag;  // G x P x R
  std::vector<double> hdmk, hdag, hmmk, hmag;  // G x R
  std::vector<double> gdmk, gdag, gmmk, gmag;  // G x R
  std::vector<double> eumk, euag;              // E x P x R
  std::vector<double> einc;                    // E x R
  std::vector<double> xmkt, xfob, mcif, mmkt;  // G x R(source) x R(destination)
  std::vector<double> msrv;                    // M x R
  std::vector<double> mrte;                    // M x G x R(source) x R(destination)
  std::vector<double> savr, depr, kstk;        // R
  std::vector<double> savk;                    // capital goods x R
  std::vector<double> depk;                    // capital endowments x R

  const std::vector<std::string>& set(SetId s) const { return names[static_cast<int>(s)]; }
};

// Progress lines (may be empty).
using Progress = std::function<void(const std::string&)>;

// Fills the data of the given size from the seed; the same size and seed
// always give the same values.
void generate(const DbSize& size, uint64_t seed, BaseData& db, const Progress& progress);

// The regions and the traded goods named in the reverse order, the values
// left as they are: the first region is named as the last was, and so
// on; the margin goods keep their places, their names reversed among
// them, and so do the other traded goods. The slice regions are again the
// first twenty regions, now from the last name on. A run on such a file
// shows that a table names the elements its values belong to.
void reverse_names(BaseData& db);

// The slice regions made the regions from the second on (at most twenty),
// in their order, so that no slot of the slices is its region's place: a
// run on such a file shows that a formula takes a slot's region through the
// subset of the slices in the regions.
void late_slices(BaseData& db);

// Special values put into the flows, in a fixed pattern of their cells:
// zeros of both signs; then the smallest subnormals and NaN of both signs;
// then the largest values and the infinities. The programs' outputs on such
// data pin how their arithmetic treats each value.
enum class Specials { Zeros, NaNs, All };
void add_special_values(BaseData& db, Specials kind);

// Writes the file; false with a message after a failure (the file is then
// removed).
bool write_base_data(const BaseData& db, const std::string& path, const Progress& progress,
                     std::string& msg);

// Lists every header of a header-array file: header, type, sizes, long
// name and, for a real array with set information, its coefficient and sets.
bool list_file(const std::string& path, std::string& listing, std::string& msg);

}  // namespace makedb
