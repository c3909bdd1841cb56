#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "os/append_log.h"
#include "report/recorded_job.h"

namespace varnel {

// The window's --log: the lines are varnel-cli's, with the window as the tool and the job's
// number since the window opened as the chip. The file is opened again for every job, so that a
// log that comes back (a share mounted again) needs no restart of the window.
class WindowJobLog {
 public:
  // pumpMessages keeps the window live while a line waits for the log's lock (which another
  // program may hold up to the log's bound, see AppendLog).
  WindowJobLog(std::string fileName, std::function<void()> pumpMessages);

  // Why the file cannot be opened for appending now, for the error display at start.
  std::optional<std::string> StartProblem();
  // Opens the file for the coming job, which programs `imageFile`. Throws VarnelError when it
  // cannot be opened, or is the image or not a log (OpenJobLog): the job is then refused before
  // anything is sent.
  void OpenForJob(const std::string& imageFile);
  // Where the coming job's line goes, after OpenForJob: the file with the window as the tool and
  // the job's number as the chip.
  JobLogEntry EntryForJob(const std::string& imageFile);
  // Closes the file once the job's line is written, or could not be.
  void CloseAfterJob() { open_.reset(); }

 private:
  std::string fileName_;
  std::string host_;
  std::function<void()> pumpMessages_;
  int jobs_ = 0;
  std::unique_ptr<AppendLog> open_;
};

}  // namespace varnel
