// The set numbers that the model code names. Sets are numbered 1 to 74 in
// the order the model declares them; the program holds the names of a few
// (used in its mapping checks), the others come from the Auxiliary Table
// file at run time.
#pragma once

namespace kv::parvose8 {

inline constexpr int kNumSets = 74;
inline constexpr int kNumSubsets = 72;

namespace set {
inline constexpr int REG = 1;
inline constexpr int SLICE = 2;  // the regions that get a single-region matrix (subset 1 of REG)
inline constexpr int TRAD_COMM = 3;
inline constexpr int MARG_COMM = 4;
inline constexpr int ENDW_COMM = 5;
inline constexpr int S6 = 6;    // capital goods
inline constexpr int S7 = 7;    // produced goods: TRAD_COMM, then set 6
inline constexpr int S8 = 8;    // capital endowments (subset 5 of ENDW_COMM)
inline constexpr int S9 = 9;    // the regional household
inline constexpr int S10 = 10;  // private households
inline constexpr int S11 = 11;  // an account no flow reaches
inline constexpr int S12 = 12;  // production taxes
inline constexpr int S13 = 13;  // direct taxes
inline constexpr int S14 = 14;  // government
inline constexpr int MCOM = 26;
inline constexpr int DCOM = 27;
inline constexpr int MARG_DCOM = 28;
inline constexpr int ACT = 29;
inline constexpr int TMM = 30;
inline constexpr int TEE = 31;
inline constexpr int TSSM = 32;
inline constexpr int TSSD = 33;
inline constexpr int TFF = 34;
inline constexpr int TRMM = 35;
inline constexpr int TRXM = 36;
inline constexpr int WW = 37;
inline constexpr int S38 = 38;  // import tariffs, all sources together
inline constexpr int S39 = 39;  // export taxes, all destinations together
inline constexpr int S40 = 40;  // the world's transport, all regions together
inline constexpr int AMARG = 41;
inline constexpr int SAMACC = 59;   // the accounts of SAM
inline constexpr int ASAMACC = 74;  // the accounts of ASAM
}  // namespace set

}  // namespace kv::parvose8
