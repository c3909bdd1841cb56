/*
 * Opens a serial store, builds its whole status as one text and prints that, or the reason it
 * could not be opened. The text is complete before the first byte is written, and the return value
 * tells the caller which of the two happened.
 */
#include "cli/serial_status.h"

#include <cinttypes>

#include "os/system_text.h"
#include "printable_text.h"
#include "serial/serial_store.h"

namespace varnel::cli {

namespace {

std::string Decimal(uint64_t number) {
  return std::to_string(number);
}

// Upper-case digits without padding, so 255 gives "0xFF". The longest result, 16 digits with
// prefix and terminator, takes 19 of the 24 bytes.
std::string Hex(uint64_t number) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, number);
  return text;
}

// One "name: value" line for each figure; an absent next number is put in words, so it cannot be
// taken for a number 0.
std::string StatusText(const std::string& storeFile, const serial::SerialStatus& status) {
  const serial::SerialSettings& settings = status.settings;
  return "store: " + PrintableText(storeFile) + "\n" +                                     //
         "address: " + Hex(settings.address) + " (" + Decimal(settings.address) + ")\n" +  //
         "size: " + Decimal(settings.size) + "\n" +                                        //
         "format: " + std::string(serial::SerialFormatName(settings.format)) + "\n" +      //
         "range: " + Decimal(settings.first) + " to " + Decimal(settings.last) + ", step " +
         Decimal(settings.step) + "\n" +  //
         "next: " + (status.next ? Decimal(*status.next) : "none, the range is used up") + "\n" +
         "left: " + Decimal(status.left) + "\n" +      //
         "passed: " + Decimal(status.passed) + "\n" +  //
         "failed: " + Decimal(status.failed) + "\n" +  //
         "unfinished: " + Decimal(status.unfinished) + "\n";
}

}  // namespace

int ShowSerialStatus(const std::string& storeFile, std::FILE* out, std::FILE* err) {
  auto opened = serial::SerialStore::Open(storeFile);
  // The variant holds either the error text or the store, so the std::get after this return cannot
  // throw for an error.
  if (const auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(err, "varnel-cli: %s\n", ShowableText(err, *error).c_str());
    return kUsageOrFileError;
  }
  // Refers into `opened`, which must stay alive and unchanged while the store is used.
  const serial::SerialStore& store = std::get<serial::SerialStore>(opened);
  // Passed as an argument and not as the format, so a percent sign in the store's name is printed
  // as it stands.
  std::fprintf(out, "%s", ShowableText(out, StatusText(storeFile, store.Status())).c_str());
  return 0;
}

}  // namespace varnel::cli
