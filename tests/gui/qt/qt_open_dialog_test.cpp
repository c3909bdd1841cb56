/*
 * Drives Qt's own file dialog the way a user would, through its filter list, name field and keys.
 * Execute blocks while the dialog is up, so each test first queues its user's part with
 * WhenDialogShows and then calls Execute, whose event loop runs that part. The user's part must
 * end by accepting or rejecting the dialog, or Execute does not return.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "qt_open_dialog.h"
#include "temp_folder.h"

namespace varnel {
namespace {

// Runs the user's part once the modal dialog is up.
void WhenDialogShows(std::function<void(QFileDialog&)> user) {
  // The callback is moved into the timer's lambda because this function returns before the timer
  // fires. What the callback captures by reference must outlive the Execute call that follows.
  QTimer::singleShot(0, [user = std::move(user)] {
    QFileDialog* dialog = nullptr;
    // qWaitFor processes events while it polls, so a dialog that becomes active only after the
    // timer has fired is still found.
    const bool shown = QTest::qWaitFor([&] {
      dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      return dialog != nullptr;
    });
    ASSERT_TRUE(shown) << "no open dialog came up";
    user(*dialog);
  });
}

// The names the dialog lists as choosable in its current folder under the current filter.
QStringList ListedNames(QFileDialog& dialog) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  QStringList names;
  if (model == nullptr) return names;
  const QModelIndex folder = model->index(dialog.directory().absolutePath());
  for (int row = 0; row < model->rowCount(folder); ++row) {
    const QModelIndex entry = model->index(row, 0, folder);
    // A name filter can leave files that do not match in the model but disabled, so only enabled
    // rows count as choosable.
    if (model->flags(entry) & Qt::ItemIsEnabled) names << entry.data().toString();
  }
  // Sorted so that the comparisons do not depend on the order of the model's rows.
  names.sort();
  return names;
}

QStringList ListedNamesOnceLoaded(QFileDialog& dialog, int expected_count) {
  QStringList names;
  // The model lists the folder on a thread of its own; a wrong count shows in the comparison.
  if (QTest::qWaitFor([&] {
        names = ListedNames(dialog);
        return names.size() == expected_count;
      })) {
    return names;
  }
  return ListedNames(dialog);
}

TEST(QtOpenDialog, ShowsThePresetsAndAcceptsATypedNameOfAMissingFile) {
  TempFolder folder;
  const std::string chosen_before = folder.Write("a.bin", {1});
  folder.Write("b.txt", {2});
  folder.Write("noext", {3});

  OpenDialogPreset preset;
  preset.fileName = chosen_before;
  preset.initialFolder = folder.File("");
  preset.filters = {{"Bin File(*.bin)", "*.bin"}, {"All Files(*.*)", "*.*"}};
  preset.selectedFilter = 0;

  bool user_ran = false;
  WhenDialogShows([&](QFileDialog& dialog) {
    user_ran = true;
    EXPECT_EQ(dialog.windowTitle(), QFileDialog::tr("Open"));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(),
              QDir(QString::fromStdString(folder.File(""))).canonicalPath());
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    // A native dialog has no such child widgets. It is rejected before returning, so that Execute
    // ends and the failure is reported instead of the test hanging.
    if (types == nullptr || name == nullptr) {
      ADD_FAILURE() << "not Qt's own dialog";
      dialog.reject();
      return;
    }
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "Bin File(*.bin)");
    EXPECT_EQ(types->itemText(1), "All Files(*.*)");
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(name->text(), "a.bin");

    EXPECT_EQ(ListedNamesOnceLoaded(dialog, 1), QStringList({"a.bin"}));
    types->setFocus();
    // Down moves the list from entry 0 to entry 1, as a user at the keyboard would, so the dialog
    // itself has to apply the new filter: from one matching file to three.
    QTest::keyClick(types, Qt::Key_Down);
    // "All Files" lists names without a point too.
    EXPECT_EQ(ListedNamesOnceLoaded(dialog, 3), QStringList({"a.bin", "b.txt", "noext"}));

    name->setFocus();
    name->selectAll();
    // No file of this name was written to the folder, so Return is accepted only because the
    // dialog takes names of files that do not exist.
    QTest::keyClicks(name, "missing.bin");
    QTest::keyClick(name, Qt::Key_Return);
  });

  const std::optional<std::string> chosen = QtOpenDialog().Execute(nullptr, preset);
  EXPECT_TRUE(user_ran);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QDir(QFileInfo(QString::fromStdString(*chosen)).absolutePath()).canonicalPath(),
            QDir(QString::fromStdString(folder.File(""))).canonicalPath());
  EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).fileName(), "missing.bin");
}

// One dialog serves every click: a dialog per click leaves its pixmaps in Qt's cache, a window
// that grows all shift long. Each click still opens on its own preset, whatever was typed into
// the cancelled one before it.
TEST(QtOpenDialog, OneDialogServesEveryClickWithItsOwnPreset) {
  TempFolder folder;
  const std::string first = folder.Write("first.bin", {1});
  const std::string second = folder.Write("second.bin", {2});
  QWidget owner;
  QtOpenDialog dialog;
  struct Click {
    std::string presetName;
    const char* shownName;
  };
  // The last click has no preset name, so its field must come up empty and not with the text typed
  // into the second dialog.
  const Click clicks[] = {{first, "first.bin"}, {second, "second.bin"}, {"", ""}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.shownName);
    OpenDialogPreset preset;
    preset.fileName = click.presetName;
    preset.initialFolder = folder.File("");
    QString shown;
    WhenDialogShows([&](QFileDialog& up) {
      auto* name = up.findChild<QLineEdit*>("fileNameEdit");
      if (name != nullptr) {
        shown = name->text();
        name->setText("typed-then-cancelled.bin");
      }
      up.reject();
    });
    EXPECT_EQ(dialog.Execute(&owner, preset), std::nullopt);
    EXPECT_EQ(shown, QString::fromUtf8(click.shownName));
    // The dialog is a child of the owner, so a new one left behind by each click would raise this
    // count to 2 at the second click.
    EXPECT_EQ(owner.findChildren<QFileDialog*>().size(), 1);
  }
}

TEST(QtOpenDialog, CancelChoosesNothing) {
  WhenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(QtOpenDialog().Execute(nullptr, OpenDialogPreset{}), std::nullopt);
}

}  // namespace
}  // namespace varnel
