#include "station_rows.h"

#include <QFontMetrics>

#include "window_fonts.h"

namespace varnel {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);

// Two lines a socket, so that a gang of four fits a 1024-pixel screen at 144 dpi: the ID, then
// the gauge over what the job does, the verdict, and the serial number over the tally.
enum Column { kIdColumn, kGaugeColumn, kVerdictColumn, kSerialColumn };

// The widest texts a column usually shows, its room reserved from the start.
const char* const kWidestVerdict = "Verify Successfully!";
const char* const kWidestTally = "Passed 0000  Failed 00";

}  // namespace

std::vector<QWidget*> StationRows::Widgets(const Row& row) {
  return {row.adapterId, row.gauge, row.status, row.verdict, row.serial, row.tally};
}

StationRows::StationRows(double scale, QWidget* parent)
    : QWidget(parent), scale_(scale), grid_(new QGridLayout(this)) {
  setFont(DialogFont(Scaled(16)));
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(Scaled(8));
  grid_->setVerticalSpacing(Scaled(3));
  // Rows keep their natural size; the space left (none, with the window at the size hint) goes
  // below them.
  grid_->setSizeConstraint(QLayout::SetMinimumSize);
}

int StationRows::Scaled(int pixels_at_120_dpi) const {
  return qRound(pixels_at_120_dpi * scale_);
}

void StationRows::SetAdapters(const std::vector<std::string>& adapterIds) {
  while (rows_.size() > adapterIds.size()) RemoveLastRow();
  while (rows_.size() < adapterIds.size()) rows_.push_back(MakeRow(static_cast<int>(rows_.size())));
  for (size_t row = 0; row < adapterIds.size(); ++row) {
    StationRow blank;
    blank.adapterId = adapterIds[row];
    ShowRow(row, blank);
  }
}

void StationRows::ShowRow(size_t row, const StationRow& state) {
  if (row >= rows_.size()) return;
  const Row& widgets = rows_[row];
  widgets.adapterId->setText(QString::fromStdString(state.adapterId));
  widgets.gauge->SetProgress(state.percent);
  widgets.status->setText(QString::fromStdString(state.status));
  widgets.verdict->Show(state.verdict, QString::fromStdString(state.verdictText));
  widgets.serial->setText(QString::fromStdString(state.serial));
  widgets.tally->setText(QString::fromStdString(state.tally));
}

QLabel* StationRows::MakeText(int grid_row, int column, int reserved_width) {
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(reserved_width);
  grid_->addWidget(label, grid_row, column, Qt::AlignVCenter);
  return label;
}

StationRows::Row StationRows::MakeRow(int socket) {
  const int top = 2 * socket;
  const int gauge_width = Scaled(200);
  Row row{};
  row.adapterId = new QLabel(this);
  row.adapterId->setTextFormat(Qt::PlainText);
  grid_->addWidget(row.adapterId, top, kIdColumn, 2, 1, Qt::AlignVCenter);
  row.gauge = new GaugeWidget(this);
  row.gauge->SetForeColor(kBlue);
  row.gauge->SetBackColor(kSilver);
  row.gauge->setFont(DialogFont(Scaled(15)));
  row.gauge->setFixedSize(gauge_width, Scaled(23));
  grid_->addWidget(row.gauge, top, kGaugeColumn, Qt::AlignVCenter);
  // What went wrong may be a sentence: it wraps under the gauge rather than widening the window.
  row.status = MakeText(top + 1, kGaugeColumn, gauge_width);
  row.status->setWordWrap(true);
  row.status->setMaximumWidth(gauge_width);
  // Its line is kept while empty, so the sockets stand evenly and do not move when it fills.
  row.status->setMinimumHeight(row.status->fontMetrics().height());

  row.verdict = new VerdictLabel(font(), false, this);
  // Two lines high beside the gauge and the status: a long outcome wraps there.
  row.verdict->setWordWrap(true);
  const QFontMetrics bold(row.verdict->font());
  row.verdict->setMinimumWidth(bold.horizontalAdvance(kWidestVerdict) + Scaled(12));
  grid_->addWidget(row.verdict, top, kVerdictColumn, 2, 1);
  row.serial = MakeText(top, kSerialColumn, 0);
  row.tally =
      MakeText(top + 1, kSerialColumn, QFontMetrics(font()).horizontalAdvance(kWidestTally));
  // Made once the window shows, they would stay hidden, and the grid would leave them no room.
  for (QWidget* widget : Widgets(row)) widget->show();
  return row;
}

void StationRows::RemoveLastRow() {
  const Row row = rows_.back();
  rows_.pop_back();
  // Deleting a widget also takes it out of the layout.
  for (QWidget* widget : Widgets(row)) delete widget;
}

}  // namespace varnel
