/*
 * Turns a job's record and the facts beside it into one JSON line. The members go through
 * JsonLine, which does the escaping, in a fixed order, and optional ones without a value are left
 * out, not written as null. The outcome takes one of two forms: a job that ended early gives its
 * reason, another the name of its outcome with details and problems joined into one text. The
 * program and verify results follow in both cases.
 */
#include "report/job_log_line.h"

#include <cstdio>

#include "job/outcome_texts.h"
#include "job/signal_name.h"
#include "os/host_facts.h"
#include "report/json_line.h"

namespace varnel {

namespace {

const char* ProgramName(JobReport::ProgramResult result) {
  switch (result) {
    case JobReport::ProgramResult::kOk:
      return "ok";
    case JobReport::ProgramResult::kFail:
      return "fail";
    case JobReport::ProgramResult::kInterrupted:
      return "interrupted";
    case JobReport::ProgramResult::kNotRun:
      return "not-run";
  }
  // For a value outside the enumerators; with no default in the switch, a compiler can warn when a
  // new enumerator lacks its case.
  return "not-run";
}

// Two lines "a" and "b" give "a; b", and no lines give an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  // Whole seconds go to the calendar fields and the rest to the fraction: 1500 ms is second 1 and
  // ".500". The split expects a time from 1970 on, where neither part is negative.
  const std::tm utc = UtcTime(static_cast<std::time_t>(milliseconds / 1000));
  char text[80];  // room for any int the fields may hold, as the compiler counts
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(milliseconds % 1000));
  return text;
}

std::string JobLogLine(const JobLogFacts& facts, const JobRecord& record) {
  const JobReport& report = record.report;
  char crc[16];
  // facts.image must be set, as it is dereferenced here unchecked. The CRC is written as text with
  // its leading zeros: 0x1A2B gives "00001a2b".
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(facts.image->crc32));
  JsonLine line;
  line.Add("time", UtcTimestamp(record.started))
      .Add("host", facts.host)
      .Add("tool", facts.tool)
      .Add("image", facts.imageFile)
      .Add("format", ImageFormatName(facts.image->format))
      .Add("size", facts.image->length)
      .Add("crc32", crc)
      .Add("sha256", facts.image->sha256);
  if (facts.chip) line.Add("chip", *facts.chip);
  if (facts.set) line.Add("set", *facts.set);
  // The adapter the job ran on, or the one asked for that was not there.
  const std::string& adapter =
      report.adapterId.empty() ? report.missingAdapterId : report.adapterId;
  if (!adapter.empty()) line.Add("adapter", adapter);
  if (facts.serial) line.AddUnsigned("serial", *facts.serial);
  if (record.endedEarly) {
    line.Add("outcome", kEndedEarlyName).Add("detail", record.endedEarly->reason);
  } else {
    const JobReport::Outcome outcome = report.outcome();
    line.Add("outcome", TextOf(outcome).name);
    if (outcome == JobReport::Outcome::kInterrupted) {
      line.Add("signal", SignalName(report.interruptedBySignal));
    }
    std::vector<std::string> lines = OutcomeDetails(report);
    // Problems come after the details; the loop variable is a non-const reference so that each
    // text can be moved out of the temporary vector.
    for (std::string& problem : OutcomeProblems(report, record.linkLibraryFile)) {
      lines.push_back(std::move(problem));
    }
    line.Add("detail", Joined(lines));
  }
  line.Add("program", ProgramName(report.program))
      .Add("verified", report.verify.ran)
      .Add("mismatches", report.verify.mismatchCount);
  // Left out when no mismatch was recorded, so a first difference at address 0 cannot be taken for
  // none.
  if (const auto& first = report.verify.firstMismatch) {
    line.Add("first_difference", first->address);
  }
  line.Add("not_sent", report.verify.bytesNotSent)
      .Add("not_read_back", report.verify.bytesNotReadBack)
      .Add("exit", record.exitStatus())
      .AddFixed3("duration_s", record.seconds);
  return line.Text();
}

}  // namespace varnel
