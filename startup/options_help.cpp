// Help texts of the basic options.
#include "startup/options_help.hpp"

#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "startup/basic_options.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Writes the help on the basic options from a fixed table of texts. KVHOP is the entry from the
// menu: KVIBOP turns what was typed into an option word or the "all" flag, and KVBHOP then writes
// the matching text or the whole table. KVBHM builds the heading of a text, and KVBBM waits for
// the user between two texts. An error in the status ends the chain at the next check, so the
// closing line is then left out.
constexpr int kWidth = 79;
constexpr const char* kRef1 = " Further details are given in KELVARO Document";

struct Section {
  const char* code;  // upper case
  const char* title;
  const char* ref;                // the section line of the reference, or nullptr
  std::vector<const char*> text;  // text lines after the 10 blanks ("" = blank line)
};

const std::vector<Section>& sections() {
  static const std::vector<Section> s = {
      {"BAT",
       "Run in batch",
       "       KVD-1 Section 5.3.",
       {" If you are running in any mode where it is not possible to",
        " correct invalid input (for example, when inputs come from a",
        " Stored-input file), choose option BAT.", "",
        " After invalid input the program then gives an error message",
        " and stops, instead of asking you to input it again.", "",
        " Choosing STI, SIF or ASI selects BAT as well.", ""}},
      {"BPR",
       "Brief Prompts",
       "       KVD-1 Section 5.4.",
       {" With option BPR, the amount of screen output is reduced in",
        " some places of the program, for example the prompts where",
        " sets of variables are chosen.", "",
        " This option is for users who know the program well.", ""}},
      {"LOG",
       "Output to a log file",
       "       KVD-1 Section 5.3.3.",
       {" If you choose the option LOG, you will be asked", " for the name of the new LOG file.",
        "", " All output that appears on the screen is then recorded in", " this file as well.", "",
        " When you run interactively, output goes both to the LOG file", " and to the screen.", "",
        " When inputs come from a Stored-input file, you can choose",
        " whether output also goes to the screen or just to the LOG", " file.", ""}},
      {"STI",
       "Take inputs from a Stored-input file",
       "       KVD-1 Section 5.3.",
       {" The program takes all its inputs from a Stored-input",
        " file whose name you are asked for.", "",
        " The file holds the responses in the order and form in which",
        " they are given in an interactive run.", "",
        " The program runs to completion (if the data are correct) and",
        " returns control to the terminal only at the end.", ""}},
      {"SIF",
       "Store inputs on a file",
       "       KVD-1 Section 5.3.",
       {" The program stores all your terminal inputs on a text file",
        " whose name you are asked for. This file is called a", " Stored-input file.", "",
        " Choose option STI to rerun the program later", " with the same inputs.", "",
        " You may edit the file first; comments starting with \"!\"",
        " after the responses help when reading it.", ""}},
      {"ASI",
       "Add to a Stored-Input file",
       "       KVD-1 Section 5.3.",
       {" A Stored-input file is a text file containing input", " responses for the program.", "",
        " With option ASI you give the name of an incomplete",
        " Stored-input file. The program takes its inputs from it",
        " and, when it reaches its end, hands control to you to", " continue interactively.", "",
        " Your responses are added to the end of the file, so that",
        " it becomes a complete new Stored-input file", " (for later use with option STI).", ""}},
  };
  return s;
}

}  // namespace

// Fills lines[0] to lines[2] with a rule, the code with its title, and a blank line, each exactly
// width characters long. The caller must supply the three strings; their old contents are
// replaced.
void KVBHM(Text code, Text title, int width, std::string* lines, Status& st) {
  (void)st;
  const size_t W = static_cast<size_t>(width);
  // At width 79 this is a blank, 77 "=" and a blank. The resize matters only for a width below 2,
  // where the two blanks alone are already too long.
  lines[0] = " " + std::string(W > 2 ? W - 2 : 0, '=') + " ";
  lines[0].resize(W, ' ');
  const std::string t = " " + std::string(trimmed(code)) + "  " + std::string(trimmed(title)) + " ";
  const int lc = static_cast<int>(trimmed(code).size());
  const int lt = static_cast<int>(trimmed(title).size());
  // Columns count from 1. BAT with "Run in batch" gives 3 + 12 + 19 = 34, below 79, so the text
  // starts in column 16; with a three-letter code a title of 57 characters or more starts in
  // column 6 instead.
  const size_t startcol = lc + lt + 19 < width ? 16 : 6;
  lines[1] = std::string(W, ' ');
  // The text begins with a blank, so the code itself appears one column after startcol. What would
  // pass the width is cut off, which keeps the line at W characters.
  for (size_t i = 0; i < t.size() && startcol - 1 + i < W; ++i) lines[1][startcol - 1 + i] = t[i];
  lines[2] = std::string(W, ' ');
}

void KVBBM(Run& run, bool& stop, Status& st) {
  Trace tr(run, "KVBBM ", st);
  KVTO(run, " ", st);
  if (!st.error())
    KVTO1(run, " ======================================%s",
          "=======================================", 0, st);
  if (!st.error()) KVTO(run, " ", st);
  if (!st.error()) KVTO(run, " Enter <Carriage Return> to continue HELP information, or", st);
  if (!st.error()) KVTO(run, " any other key to stop HELP information.", st);
  if (st.error()) return;
  FixedStr<1> a;
  KVINCS(run, a, st);
  if (st.error()) return;
  // Only a blank answer goes on to the next text. After an error stop is not touched, so the
  // caller must test the status before it looks at stop.
  stop = a[1] != ' ';
}

// Builds each text completely as a list of lines and hands it over in one call. With all set,
// option is ignored and the whole table is walked; otherwise the loop ends after the first match.
void KVBHOP(Run& run, Text option, bool all, Status& st) {
  Trace tr(run, "KVBHOP", st);
  const auto& secs = sections();
  for (size_t k = 0; k < secs.size(); ++k) {
    const Section& s = secs[k];
    // A lowered copy is compared, "BAT" as "bat", while the heading keeps the upper-case code of
    // the table.
    std::string low(s.code);
    for (char& c : low) c = lower_ascii(c);
    if (!all && !eq_fixed(option, Text(low))) continue;
    std::vector<std::string> lines(3);
    KVBHM(s.code, s.title, kWidth, lines.data(), st);
    const std::string pad(10, ' ');
    // Text lines carry one blank of their own, so their words start in column 12. An empty entry
    // stays empty instead of becoming ten blanks.
    for (const char* t : s.text) lines.push_back(*t ? pad + t : std::string());
    lines.push_back(pad + kRef1);
    lines.push_back(pad + s.ref);
    if (k == 0) lines.push_back(std::string());  // BAT ends with one more blank line
    std::vector<Text> arr;
    // The entries of arr point into the strings of lines, so lines must be complete before this
    // loop and stay unchanged until KVTOAC returns. An empty line is passed as one blank.
    for (const std::string& l : lines) arr.emplace_back(l.empty() ? Text(" ") : Text(l));
    KVTOAC(run, 't', 0, static_cast<int>(arr.size()), arr.data(), 1, static_cast<int>(arr.size()),
           st);
    if (st.error()) return;
    if (!all) break;
    // Asks only between texts: the six entries give at most five prompts, and none after the last.
    if (k + 1 < secs.size()) {
      bool stop = false;
      KVBBM(run, stop, st);
      if (st.error()) return;
      // Leaves the loop instead of returning, so a user who stops early still gets the closing
      // line.
      if (stop) break;
    }
  }
  KVTO(run, "\\n End of help - Returned to main menu\\n", st);
}

// Repeats until typed holds a word. typed is also the buffer for the new answer, so the caller's
// text is overwritten when it was blank. all is set here but never cleared; the caller must pass
// it as false.
void KVIBOP(Run& run, MutText typed, int maxlen, MutText option, bool& isbasic, bool& all,
            Status& st) {
  Trace tr(run, "KVIBOP", st);
  for (;;) {
    int found = 0, ws = 0, we = 0;
    KVGNWL(run, typed.text(), 1, found, ws, we, st);
    if (st.error()) return;
    if (found == 0) {
      KVTO(run, "Please enter help option", st);
      if (st.error()) return;
      KVINCS(run, typed, st);
      if (st.error()) return;
      continue;
    }
    const Text word = typed.text().sub(ws, we);
    // A lone "?" as the word asks for all the texts. "?bat" as the word is not taken for it,
    // because the length must be 1.
    if (word.len == 1 && word.at(1) == '?') {
      all = true;
      option.assign(Text(""));
    } else {
      option.assign(word.sub(1, maxlen));
    }
    KVBOP(option.text(), isbasic, st);
    return;
  }
}

void KVHOP(Run& run, MutText typed, int maxlen, MutText option, Status& st) {
  Trace tr(run, "KVHOP ", st);
  bool isbasic = false, all = false;
  KVIBOP(run, typed, maxlen, option, isbasic, all, st);
  if (st.error()) return;
  // all is tested too because option is blank in that case, so isbasic alone would not decide it.
  if (all || isbasic) {
    KVBHOP(run, option.text(), all, st);
  } else {
    KVTO1(run, " Either '%t' is not an option or no help is available yet.", option.text(), 0, st);
  }
}

}  // namespace kv
