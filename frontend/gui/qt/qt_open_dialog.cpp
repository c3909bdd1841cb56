#include "qt_open_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>

namespace varnel {
namespace {

// The Qt name filter for one entry: the description the user sees, then the pattern in the
// platform's own terms (on POSIX systems "*.*" would skip names without a point).
QString QtNameFilter(const FileTypeFilter& filter) {
  QString pattern = QString::fromStdString(filter.pattern);
#ifndef Q_OS_WIN
  if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
#endif
  // Qt reads the patterns from the last parenthesised group; with the details hidden the user
  // sees only the description, which carries its own Windows-style pattern text.
  return QString::fromLocal8Bit(filter.description) + QStringLiteral(" (") + pattern +
         QLatin1Char(')');
}

}  // namespace

QtOpenDialog::~QtOpenDialog() {
  delete dialog_.data();
}

QFileDialog& QtOpenDialog::DialogFor(QWidget* owner) {
  if (dialog_.isNull() || owner_ != owner) {
    delete dialog_.data();
    dialog_ = new QFileDialog(owner);
    owner_ = owner;
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setOption(QFileDialog::HideNameFilterDetails);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setFileMode(QFileDialog::AnyFile);
    dialog_->setSizeGripEnabled(true);
  }
  return *dialog_;
}

std::optional<std::string> QtOpenDialog::Execute(QWidget* owner, const OpenDialogPreset& preset) {
  QFileDialog& dialog = DialogFor(owner);

  QStringList name_filters;
  for (const FileTypeFilter& filter : preset.filters) name_filters << QtNameFilter(filter);
  dialog.setNameFilters(name_filters);
  if (preset.selectedFilter >= 0 && preset.selectedFilter < name_filters.size()) {
    dialog.selectNameFilter(name_filters.at(preset.selectedFilter));
  }
  if (!preset.initialFolder.empty()) {
    dialog.setDirectory(QFile::decodeName(preset.initialFolder.c_str()));
  }
  // The name box holds the preset's name, or nothing: never what was typed at a dialog that was
  // then cancelled.
  if (preset.fileName.empty()) {
    // selectFile ignores an empty name; the box is cleared by hand.
    if (auto* name_box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name_box->clear();
    }
  } else {
    dialog.selectFile(QFile::decodeName(preset.fileName.c_str()));
  }

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen.first()).toStdString();
}

}  // namespace varnel
