/*
 * Connects the serial number store with the jobs. Open yields the object once the place of the
 * number has been checked, Reserve draws numbers for a set of adapters and pairs each with the
 * overlay that puts it into the chip's image, and RecordEnd hands the result for a number back to
 * the store.
 */
#include "report/serial_numbers.h"

#include <utility>

#include "printable_text.h"

namespace varnel {

std::variant<SerialNumbers, std::string> SerialNumbers::Open(const std::string& storePath) {
  auto opened = serial::SerialStore::Open(storePath);
  if (auto* error = std::get_if<std::string>(&opened)) return std::move(*error);
  SerialNumbers numbers(std::move(std::get<serial::SerialStore>(opened)));
  const serial::SerialSettings& settings = numbers.store_.Settings();
  // The widest number of the store takes as many bytes as any: its place decides for them all.
  const SerialOverlay widest{settings.address, std::vector<uint8_t>(settings.size)};
  // The overlay's zero bytes only mark the place: address 0x100 with size 4 covers 0x100 to 0x103.
  // Checked before an object is handed out, so no number is reserved for a place that is refused.
  if (const auto problem = SerialPlaceProblem(widest)) {
    return PrintableText(storePath) + ": " + *problem;
  }
  return numbers;
}

std::variant<std::vector<ChipSerial>, std::string> SerialNumbers::Reserve(
    const std::vector<std::string>& adapterIds, const std::string& imageSha256) {
  auto reserved = store_.Reserve(adapterIds, imageSha256);
  if (auto* error = std::get_if<std::string>(&reserved)) return std::move(*error);
  std::vector<ChipSerial> chips;
  // Each reservation names its own adapter, so number and adapter are not matched by position.
  for (const serial::SerialReservation& reservation :
       std::get<std::vector<serial::SerialReservation>>(reserved)) {
    chips.push_back(ForNumber(reservation.number, reservation.adapterId));
  }
  return chips;
}

// Works from the store's settings alone: it reserves nothing and does not check that the number
// was reserved.
ChipSerial SerialNumbers::ForNumber(uint64_t number, const std::string& adapterId) const {
  const serial::SerialSettings& settings = store_.Settings();
  return ChipSerial{number, adapterId,
                    SerialOverlay{settings.address, serial::SerialBytes(settings, number)}};
}

std::optional<std::string> SerialNumbers::RecordEnd(uint64_t number, bool passed) {
  return store_.RecordEnd(number, passed);
}

std::string SerialNumberLine(uint64_t number) {
  return "Serial number " + std::to_string(number);
}

}  // namespace varnel
