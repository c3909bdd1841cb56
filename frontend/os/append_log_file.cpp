#include "os/append_log_file.h"

#include "os/process_hygiene.h"

namespace varnel {

namespace {

using Clock = std::chrono::steady_clock;

bool Fail(const char* what, const std::string& reason, std::string& error) {
  error = std::string(what) + ": " + reason;
  return false;
}

std::string DurationText(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

bool LineAppendLog::AppendLine(const std::string& line, std::string& error) {
  if (!WaitForLock(error)) return false;
  const bool written = AppendUnderLock(line, error);
  file_->Unlock();
  return written;
}

// Another writer holds the lock for one line and its flush, milliseconds even on a share; a queue
// of benches makes the log grow as it moves. A wait that no growth explains is a holder that is
// stuck or no writer of the log at all. A stop signal that was already pending when the wait
// began (the job it stopped is being recorded) does not cut the wait short: a second one ends the
// process anyway.
bool LineAppendLog::WaitForLock(std::string& error) {
  const auto stopSignal = [this] {
    return rules_.stopSignal ? rules_.stopSignal() : process::PendingStopSignal();
  };
  const bool stoppable = stopSignal() == 0;
  const Clock::time_point start = Clock::now();
  Clock::time_point lastGrowth = start;
  int64_t lastSize = -1;
  std::string reason;
  for (;;) {
    switch (file_->TryLock(reason)) {
      case AppendLogFile::LockTry::kTaken:
        return true;
      case AppendLogFile::LockTry::kFailed:
        return Fail("cannot lock it", reason, error);
      case AppendLogFile::LockTry::kHeldElsewhere:
        break;
    }
    const Clock::time_point now = Clock::now();
    int64_t size = 0;
    if (file_->Size(size, reason) && size != lastSize) {
      lastSize = size;
      lastGrowth = now;
    }
    if (stoppable && stopSignal() != 0) {
      return Fail("cannot lock it",
                  "a stop signal ended the wait for the lock that another program holds", error);
    }
    if (now - lastGrowth >= rules_.sinceLastGrowth) {
      return Fail("cannot lock it",
                  "another program has held its lock for " + DurationText(rules_.sinceLastGrowth) +
                      " without writing to it",
                  error);
    }
    if (now - start >= rules_.cap) {
      return Fail("cannot lock it",
                  "other programs have held its lock for " + DurationText(rules_.cap), error);
    }
    if (pump_) pump_();
    PauseBeforeLockRetry(rules_.retryInterval);
  }
}

// Under the lock the file is ours: its size now is where this line begins. A line that cannot be
// written whole and flushed is cut off again, so that no half line is left for the next record,
// of this bench or another, to be glued to.
bool LineAppendLog::AppendUnderLock(const std::string& line, std::string& error) {
  std::string reason;
  int64_t sizeBefore = 0;
  if (!file_->Size(sizeBefore, reason)) return Fail("cannot tell its size", reason, error);
  const std::string record = EndsInLineEnd(sizeBefore) ? line : "\n" + line;
  if (WriteAll(record, error)) {
    if (file_->Flush(reason)) return true;
    Fail("cannot flush it to disk", reason, error);
  }
  file_->CutBackTo(sizeBefore);
  return false;
}

// False only when the file is known to end inside a line (another writer stopped in the middle of
// one, say by a power cut): the next record then starts on a line of its own.
bool LineAppendLog::EndsInLineEnd(int64_t size) {
  char last = '\n';
  return size == 0 || !file_->ReadByteAt(size - 1, last) || last == '\n';
}

// One write normally carries the whole record; a short write is continued under the same lock, so
// the record still stays in one piece.
bool LineAppendLog::WriteAll(const std::string& record, std::string& error) {
  std::string reason;
  for (size_t done = 0; done < record.size();) {
    const size_t written = file_->WriteSome(record.data() + done, record.size() - done, reason);
    if (written == 0) return Fail("cannot write to it", reason, error);
    done += written;
  }
  return true;
}

}  // namespace varnel
