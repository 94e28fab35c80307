// Real arrays of up to 7 dimensions on text data files and the terminal.
//
//   RWR7TX   writes an array (its "how much data" statement, submatrix
//            headings and values in row, column or spreadsheet order) or
//            reads one (finding and checking the statement first)
//   TXORTR   asks a terminal user whether a matrix comes in row or column
//            order
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/how_much_data.hpp"
#include "output/set_labels.hpp"

namespace kv {

// The arguments of one read or write of a real array on a text file.
struct RealTextArray {
  TextAct ACTTP = TextAct::Write;        // read or write
  int ACTUN = 0;                         // unit of the open text file; 0 the terminal
  char AVCH = 'v';                       // "a" array mode, "v" vector mode
  int KNOWSZ = 1;                        // ORSZ holds the sizes to expect (read)
  int ALLDIM = 0;                        // keep dimensions of size 1 up to the last above 1
  int NARG = 0;                          // number of dimensions of the coefficient
  int ADIM[7] = {1, 1, 1, 1, 1, 1, 1};   // extents of ARRAY (array mode)
  float* ARRAY = nullptr;                // element 1 of the array (array mode)
  int ORST[7] = {1, 1, 1, 1, 1, 1, 1};   // first position of the part
  int VECSZ = 0;                         // capacity of VEC
  Text VECNM = "DWA";                    // name of the setting fixing VECSZ
  float* VEC = nullptr;                  // element 1 of the work vector
  int VECPOS = 1;                        // place in VEC of the first value
  int ORSZ[7] = {1, 1, 1, 1, 1, 1, 1};   // sizes of the part (found ones after a read)
  FixedStr<3> DFTOPT{"row"};             // "row", "col", "sse", "sso"; the order found
  char SSSEP = ',';                      // separator of spreadsheet values
  int SOLNS = 0;                         // comments speak of solutions
  int SSWID = 0;                         // spreadsheet line width; <= 0 a whole row a line
  int NOLABS = 0;                        // "row" and "col" listings without labels
  int ALTLAY = 1;                        // element labels in headings and listings
  Text COEFNM = " ";                     // the coefficient's name
  int SETNO[7] = {0, 0, 0, 0, 0, 0, 0};  // set of each dimension
  int ELTNO[7] = {0, 0, 0, 0, 0, 0, 0};  // element choice: <= 0 the whole set
  SetTables sets;                        // the set tables
  int ECHORW = 0;                        // echo line after a read or write on a file
  int HDRLN = 0;                         // header and long name in the statement
  Text HEADER = " ";
  Text LONGNM = " ";
};

// rwok: 1 done, 0 abandoned after a message with the status blank.
void RWR7TX(Run& run, RealTextArray& a, int& rwok, Status& st);

void TXORTR(Run& run, int ndim, FixedStr<3>& dftopt, Status& st);

}  // namespace kv
