#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "serial/serial_ledger.h"
#include "serial/serial_settings.h"

namespace varnel::serial {

// A store's text as read: its settings and what its records say.
struct SerialStoreContents {
  SerialSettings settings;
  SerialLedger ledger;
};

// Reads a store's text. Blank lines and lines starting with `#` are skipped; a setting is
// `key = value` (keys address, size, format, first, last and step, each once; `#` starts a
// comment after the value; numbers in decimal or 0x hex); a record is one that serial_records.h
// describes. A record cut short by a crash (it lacks its closing `at=` time: the program that
// wrote it was stopped before the record was on disk, so its number reached no chip) never
// makes the store unreadable and never lets a number out twice: a cut reservation whose number
// can be read counts as reserved, whatever digits may be missing (the next number is past it
// either way); a cut end, or a cut line whose number cannot be read, is passed over, which
// leaves its number reserved without an end. Anything else that is neither a setting nor a
// record is refused, as is a whole reservation of a number reserved before. The error names the
// store and the line or key: "STORE line 4: unknown key 'adress'".
std::variant<SerialStoreContents, std::string> ReadSerialStore(const std::string& storeName,
                                                               std::string_view text);

}  // namespace varnel::serial
