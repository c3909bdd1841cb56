// The gang's live board on terminals of every size: what it draws, and that redrawn in place it
// never scrolls a copy of itself away nor wraps a row onto the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/gang_board.h"

namespace {

using varnel::TerminalSize;
using varnel::cli::FittedBoardLines;
using varnel::cli::GangBoard;
using varnel::cli::GangBoardRow;
using State = GangBoardRow::State;

// Every row keeps its default state, which the expected summaries count as running.
std::vector<GangBoardRow> Rows(int count) {
  std::vector<GangBoardRow> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<size_t>(i)].adapterId = "virtual-" + std::to_string(i + 1);
    rows[static_cast<size_t>(i)].step = "Program...";
  }
  return rows;
}

// The number is the one in the adapter's ID, counted from 1, so 40 changes index 39; it must lie
// between 1 and the number of rows.
GangBoardRow& Set(std::vector<GangBoardRow>& rows, int number, State state, const char* text) {
  GangBoardRow& row = rows[static_cast<size_t>(number - 1)];
  row.state = state;
  row.step = text;
  return row;
}

TEST(GangBoardFit, ASummaryAndTheRowsThatFitFailedFirstCutToTheWidth) {
  std::vector<GangBoardRow> three = Rows(3);
  Set(three, 2, State::kFailed, "Verify false! 1");

  // 64 adapters: the third and the fortieth failed, the others of the first ten passed.
  std::vector<GangBoardRow> bench = Rows(64);
  // This must come before the failure of adapter 3, which overrides its pass: 9 passed and 2
  // failed remain, and 64 - 11 = 53 are running.
  for (int i = 1; i <= 10; ++i) Set(bench, i, State::kPassed, "Verify Successfully!");
  Set(bench, 40, State::kFailed, "Program fail!");
  Set(bench, 3, State::kFailed, "Verify false! 2");

  const struct {
    const char* name;
    const std::vector<GangBoardRow>& rows;
    TerminalSize size;
    // The lines drawn, each shown by its start; empty: no board fits, plain lines instead.
    std::vector<std::string> starts;
  } cases[] = {
      {"all rows fit: port order",
       three,
       {24, 80},
       {"3 adapters: 1 failed, 0 passed, 2 running", "virtual-1  Program...",
        "virtual-2  Verify false! 1", "virtual-3  Program..."}},
      {"as many rows as lines but the cursor's",
       three,
       {5, 80},
       {"3 adapters:", "virtual-1 ", "virtual-2 ", "virtual-3 "}},
      {"more rows than lines: failed, then running, passed last",
       bench,
       {8, 80},
       {"64 adapters: 2 failed, 9 passed, 53 running; 6 rows shown, failed first",
        "virtual-3   Verify false! 2", "virtual-40  Program fail!", "virtual-11  Program...",
        "virtual-12  Program...", "virtual-13  Program...", "virtual-14  Program..."}},
      {"rows wider than the terminal",
       three,
       {24, 31},
       {"3 adapters: 1 failed, 0 passed", "virtual-1  Program...        ",
        "virtual-2  Verify false! 1   ", "virtual-3  Program...        "}},
      {"too few lines for a row", three, {2, 80}, {}},
      {"too narrow for a readable row", three, {24, 20}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the width of the longest ID: "virtual-1" has 9 characters, and from
    // ten rows on "virtual-10" has 10. Shorter IDs are padded to it, hence the extra blank after
    // "virtual-3" in the bench case.
    const auto lines = FittedBoardLines(c.rows, c.rows.size() > 9 ? 10 : 9, c.size);
    if (c.starts.empty()) {
      EXPECT_FALSE(lines.has_value());
      continue;
    }
    ASSERT_TRUE(lines.has_value());
    // Fatal on a mismatch, because the loop below indexes both lists by the same number.
    ASSERT_EQ(lines->size(), c.starts.size());
    // Strictly fewer, since the cursor needs a line below the board: 8 terminal lines hold the
    // summary and 6 rows.
    EXPECT_LT(static_cast<int>(lines->size()), c.size.rows);
    for (size_t i = 0; i < lines->size(); ++i) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ((*lines)[i].rfind(c.starts[i], 0), 0u) << (*lines)[i];
      // The last column stays free as well: on 31 columns a line has at most 30 characters.
      EXPECT_LT(static_cast<int>((*lines)[i].size()), c.size.columns) << (*lines)[i];
    }
  }
}

// A terminal as far as the board uses it: text that wraps at the last column, line ends that
// scroll the screen at its bottom (the lines scrolled away are kept, as a scroll-back), carriage
// return, cursor up, clear to the line's and to the screen's end.
class Screen {
 public:
  explicit Screen(TerminalSize size)
      : size_(size), lines_(static_cast<size_t>(size.rows), std::string()) {}

  void Play(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        // Only the row changes; text after a line end without a carriage return continues at the
        // old column.
        NewLine();
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        // Stays 0 when the sequence has no digits; "12" gives 1 * 10 + 2 = 12.
        int count = 0;
        while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) {
          count = count * 10 + (bytes[end++] - '0');
        }
        // In a sequence cut off at the end of the output, this reads the string's terminating
        // null, which Control reports as unexpected.
        Control(bytes[end], count);
        i = end;
      } else {
        // The wrap waits for the next character: text that exactly fills the line leaves column_
        // equal to the width, and a carriage return or line end then causes no extra line.
        if (column_ == size_.columns) {
          NewLine();
          column_ = 0;
        }
        std::string& line = lines_[static_cast<size_t>(row_)];
        // Fills any gap up to the cursor with blanks and never shortens the line, so the tail of a
        // longer old text stays visible unless the board clears it.
        line.resize(std::max(line.size(), static_cast<size_t>(column_ + 1)), ' ');
        line[static_cast<size_t>(column_++)] = c;
      }
    }
  }

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<std::string>& ScrolledAway() const { return scrolledAway_; }

 private:
  void NewLine() {
    if (row_ + 1 < size_.rows) {
      ++row_;
      return;
    }
    // At the bottom the top line moves to the scroll-back and an empty one is added, so the screen
    // keeps its height and row_ stays on the last line.
    scrolledAway_.push_back(lines_.front());
    lines_.erase(lines_.begin());
    lines_.emplace_back();
  }

  void Control(char command, int count) {
    std::string& line = lines_[static_cast<size_t>(row_)];
    switch (command) {
      case 'A':
        // A missing count means one line up, and the cursor stops at the top line.
        row_ = std::max(0, row_ - std::max(count, 1));
        break;
      case 'K':
        // Cutting the text is enough to clear it, as whatever lies past a line's end counts as
        // blank.
        if (line.size() > static_cast<size_t>(column_)) line.resize(static_cast<size_t>(column_));
        break;
      case 'J':
        if (line.size() > static_cast<size_t>(column_)) line.resize(static_cast<size_t>(column_));
        // The lines below are emptied, not removed, because row_ indexes a list that must keep one
        // entry per screen line.
        for (size_t r = static_cast<size_t>(row_) + 1; r < lines_.size(); ++r) lines_[r].clear();
        break;
      default:
        ADD_FAILURE() << "unexpected control " << command;
    }
  }

  TerminalSize size_;
  std::vector<std::string> lines_;
  std::vector<std::string> scrolledAway_;
  int row_ = 0;
  int column_ = 0;
};

std::string Drawn(std::FILE* file) {
  std::string bytes;
  // Going back to the start also writes out buffered output, and C requires such a repositioning
  // between writing a stream and reading it.
  std::rewind(file);
  // An int keeps EOF apart from a byte of value 0xFF.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  return bytes;
}

// Twelve rows on eight lines: drawn, then redrawn after a failure.
TEST(GangBoardFit, RedrawnInPlaceItNeverScrollsNorWraps) {
  const TerminalSize size{8, 60};
  std::vector<std::string> ids;
  for (int i = 1; i <= 12; ++i) ids.push_back("virtual-" + std::to_string(i));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TerminalSize current = size;
  GangBoard board(out, true, ids, [&] { return current; });
  for (size_t row = 0; row < ids.size(); ++row) board.Show(row, "Program...", 10);
  board.Refresh();
  board.Show(9, "Program...", 40);
  varnel::gang::GangChipResult failed;
  failed.shortText = "Program fail!";
  // Index 9 is virtual-10, which the first six rows in port order leave out; its failure has to
  // bring it to the top of the redrawn board.
  board.ShowEnd(9, failed);
  board.Close();

  Screen screen(size);
  screen.Play(Drawn(out));
  // The message is evaluated only on failure, when there is a line for front() to return.
  EXPECT_TRUE(screen.ScrolledAway().empty()) << screen.ScrolledAway().front();
  const std::vector<std::string>& lines = screen.Lines();
  EXPECT_EQ(lines[0].rfind("12 adapters: 1 failed, 0 passed, 11 running", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("virtual-10  Program fail!", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("virtual-1   Program...", 0), 0u) << lines[2];
  EXPECT_EQ(lines[7], "") << "the cursor's line was drawn on";
  std::fclose(out);
}

TEST(GangBoardFit, ATerminalTooSmallForTheBoardGetsPlainLines) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  GangBoard board(out, true, {"virtual-1", "virtual-2"}, [] { return TerminalSize{2, 80}; });
  board.Show(0, "Program...", 5);
  // Only the percent differs from the call before, which must not produce a second plain line.
  board.Show(0, "Program...", 50);
  board.Refresh();
  board.Close();
  const std::string drawn = Drawn(out);
  EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
  EXPECT_EQ(drawn.rfind("virtual-1  Program...", 0), 0u) << drawn;
  // The first line end is also the last byte, so exactly one line was written.
  EXPECT_EQ(drawn.find('\n'), drawn.size() - 1) << drawn;
  std::fclose(out);
}

}  // namespace
