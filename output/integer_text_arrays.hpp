// Integer arrays of one or two dimensions on text data files and the
// terminal: a rectangular part of a two-dimensional integer array.
//
//   RWI2TX   reads or writes the part (statement, matrix heading, labelled
//            listings or spreadsheet lines)
//   TXWISS   writes integers in spreadsheet form, 10 columns each, every
//            one followed by the separator
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/how_much_data.hpp"
#include "output/set_labels.hpp"

namespace kv {

struct IntTextArray {
  TextAct ACTTP = TextAct::Write;  // read or write
  int ACTUN = 0;                   // unit of the text file; 0 the terminal
  FixedStr<3> DFTOPT{"row"};       // order; after a read the order found or chosen
  int NARG = 0;                    // number of dimensions as declared (0 to 2)
  int* IARRAY = nullptr;           // element (1,1) of the array, stored by columns
  char SSSEP = ',';                // spreadsheet separator
  int SSWID = 0;                   // spreadsheet line width; <= 0 a whole row a line
  int LD1 = 1, LD2 = 1;            // extents of IARRAY
  int IST1 = 1, IST2 = 1;          // first row and column of the part
  int NROW = 1, NCOL = 1;          // size of the part
  int NOLABS = 0;                  // no labels in row and column order
  int ALTLAY = 1;                  // element labels
  Text COEFNM = " ";               // name of the array, for the matrix heading
  int SETD1 = 0, SETD2 = 0;        // sets of the two dimensions
  SetTables sets;                  // the set tables
  int ECHORW = 0;                  // report the array read or written
  int HDRLN = 0;                   // header and long name in the statement
  Text HEADER = " ";
  Text LONGNM = " ";
};

// rwok: 1 read or written, 0 abandoned after a message (status blank).
void RWI2TX(Run& run, IntTextArray& a, int& rwok, Status& st);

// iarray points to element 1; writes iarray(istart + k * istep), k < nent.
void TXWISS(Run& run, int unit, int ntot, const int* iarray, int istart, int nent, int istep,
            int sswid, char sssep, int& rwok, Status& st);

}  // namespace kv
