/*
 * Measures and pads adapter IDs for a column. Both functions count the bytes of the PrintableText
 * form, so the width from one fits the cells of the other.
 */
#include "gang/adapter_id_column.h"

#include <algorithm>

#include "printable_text.h"

namespace varnel::gang {

size_t AdapterIdWidth(const std::vector<std::string>& adapterIds) {
  size_t width = 0;
  for (const std::string& id : adapterIds) width = std::max(width, PrintableText(id).size());
  return width;
}

std::string PaddedAdapterId(const std::string& adapterId, size_t width) {
  std::string cell = PrintableText(adapterId);
  // Guards the unsigned subtraction; an ID longer than the width is left whole.
  if (cell.size() < width) cell.append(width - cell.size(), ' ');
  return cell;
}

}  // namespace varnel::gang
