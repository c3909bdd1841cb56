#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

#include "gauge_widget.h"
#include "gui/station_view.h"
#include "verdict_label.h"

namespace varnel {

// A gang's sockets, a row each in port order: the adapter's ID, its gauge, what its job is doing
// or what went wrong, the verdict, the chip's serial number and the socket's tally. Columns keep
// room for the usual texts, so the rows do not jump while a set runs; a longer text widens its
// column (the window then grows to the rows' size hint).
class StationRows : public QWidget {
 public:
  struct Row {
    QLabel* adapterId;
    GaugeWidget* gauge;
    QLabel* status;
    VerdictLabel* verdict;
    QLabel* serial;
    QLabel* tally;
  };

  // `scale`: the window's factor from its 120-dpi layout to the screen.
  StationRows(double scale, QWidget* parent);

  // One row per adapter, each blank; rows already there are kept for the first IDs.
  void SetAdapters(const std::vector<std::string>& adapterIds);
  // A row beyond the adapters set is ignored: it has no socket to show it in.
  void ShowRow(size_t row, const StationRow& state);

  size_t Count() const { return rows_.size(); }
  const Row& At(size_t row) const { return rows_[row]; }

 private:
  static std::vector<QWidget*> Widgets(const Row& row);
  int Scaled(int pixels_at_120_dpi) const;
  Row MakeRow(int socket);
  QLabel* MakeText(int grid_row, int column, int reserved_width);
  void RemoveLastRow();

  double scale_;
  QGridLayout* grid_;
  std::vector<Row> rows_;
};

}  // namespace varnel
