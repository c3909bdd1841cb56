#include "os/append_log_file.h"

namespace varnel {

namespace {

bool Fail(const char* what, const std::string& reason, std::string& error) {
  error = std::string(what) + ": " + reason;
  return false;
}

}  // namespace

bool LineAppendLog::AppendLine(const std::string& line, std::string& error) {
  std::string reason;
  if (!file_->Lock(reason)) return Fail("cannot lock it", reason, error);
  const bool written = AppendUnderLock(line, error);
  file_->Unlock();
  return written;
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
