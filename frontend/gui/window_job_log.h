#pragma once

#include <memory>
#include <optional>
#include <string>

#include "os/append_log.h"
#include "report/job_log_line.h"

namespace varnel {

// The window's --log: the lines are varnel-cli's, with the window as the tool and the job's
// number since the window opened as the chip. The file is opened again for every job, so that a
// log that comes back (a share mounted again) needs no restart of the window.
class WindowJobLog {
 public:
  explicit WindowJobLog(std::string fileName);

  // Why the file cannot be opened for appending now, for the error display at start.
  std::optional<std::string> StartProblem();
  // Opens the file for the coming job, which programs `imageFile`. Throws VarnelError when it
  // cannot be opened, or is the image or not a log (OpenJobLog): the job is then refused before
  // anything is sent.
  void OpenForJob(const std::string& imageFile);
  // Appends the job's line (facts: all but host, tool and chip, which the log fills in) and
  // closes the file; why not, when the line could not be written.
  std::optional<std::string> Append(JobLogFacts facts, const JobRun& run);

 private:
  std::string fileName_;
  std::string host_;
  int jobs_ = 0;
  std::unique_ptr<AppendLog> open_;
};

}  // namespace varnel
