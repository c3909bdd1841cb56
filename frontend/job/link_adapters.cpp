/*
 * Finds out which adapters the link library offers and settles which one a job runs on.
 * ChooseAdapter and the listing functions load the library, look entry points up through
 * LinkModule.handle and give a successful load back before they return. Names arrive as one block
 * of characters, which AskForNames fetches and SplitIdList cuts up. A library without
 * ListAdapterIds is asked through DeviceIni or not at all, as the caller wishes.
 */
#include "job/link_adapters.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "job/link_binding.h"
#include "job/link_entry_points.h"
#include "os/adapter_job_lock.h"

namespace varnel {

namespace {

// An adapter plugged in between asking for the size and asking for the list makes the list
// longer; a few more tries catch up with any bench.
constexpr int kListingTries = 4;

// The block holds NUL-terminated IDs and ends at an empty one: "A1\0B2\0\0" gives A1 and B2. A
// block without its last NUL is also cut correctly, since both loops stop at its size.
std::vector<std::string> SplitIdList(const std::vector<char>& list) {
  std::vector<std::string> ids;
  std::size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    std::size_t end = at;
    while (end < list.size() && list[end] != '\0') ++end;
    ids.emplace_back(list.data() + at, end - at);
    at = end + 1;
  }
  return ids;
}

// The first call offers a buffer of size 0 and so only learns the size. If it answers 12, the
// second call offers 12 bytes; an answer of 20 then means the list grew, and the loop tries again
// with 20. An answer of 0 or less, or running out of tries, leaves the result at kListingFailed.
LinkAdapters AskForNames(ListAdapterIdsFunction listAdapterIds) {
  LinkAdapters adapters;
  std::vector<char> list;
  for (int attempt = 0; attempt < kListingTries; ++attempt) {
    const int needed = listAdapterIds(list.data(), static_cast<int>(list.size()));
    if (needed <= 0) return adapters;
    if (static_cast<std::size_t>(needed) <= list.size()) {
      list.resize(static_cast<std::size_t>(needed));
      adapters.result = LinkAdapters::Result::kListed;
      adapters.ids = SplitIdList(list);
      return adapters;
    }
    list.assign(static_cast<std::size_t>(needed), '\0');
  }
  return adapters;
}

// The lock is declared outside the if so that it lives until the function returns, past the
// DeviceIni call it has to cover.
LinkAdapters AskForTheFirst(FrontEnd& frontEnd, DeviceIniFunction deviceIni) {
  LinkAdapters adapters;
  adapters.named = false;
  std::optional<AdapterJobLock> lock;
  if (frontEnd.SystemAdapter) {
    lock.emplace(frontEnd.SystemAdapter->jobLockLocation);
    if (lock->state() != AdapterJobLock::State::kHeld) {
      adapters.result = LinkAdapters::Result::kBusy;
      return adapters;
    }
  }
  adapters.result = LinkAdapters::Result::kListed;
  if (deviceIni() != 0) adapters.ids.emplace_back();
  return adapters;
}

// With nothing asked for and nothing listed, the choice stays kChosen with an empty ID. A failed
// listing looks like an empty one here, so an ID asked for then comes out as kNotAttached.
AdapterChoice ChooseAmong(const std::string& wanted, LinkAdapters listed) {
  AdapterChoice choice;
  if (wanted.empty()) {
    if (!listed.ids.empty()) choice.adapterId = listed.ids.front();
    return choice;
  }
  if (std::find(listed.ids.begin(), listed.ids.end(), wanted) == listed.ids.end()) {
    choice.result = AdapterChoice::Result::kNotAttached;
    choice.attachedIds = std::move(listed.ids);
    return choice;
  }
  choice.adapterId = wanted;
  return choice;
}

}  // namespace

AdapterChoice ChooseAdapter(FrontEnd& frontEnd) {
  // A library that cannot be loaded tells so from the job's first step, as it always has.
  if (!LoadLinkLibrary(frontEnd)) return {};
  const auto find = [&frontEnd](const char* name) {
    return link_loader::FindEntryPoint(frontEnd.LinkModule.handle, name);
  };
  void* listAdapterIds = find("ListAdapterIds");
  AdapterChoice choice;
  // Both entry points are needed: a listed name is of use only if DeviceIniById can open it later.
  if (listAdapterIds != nullptr && find("DeviceIniById") != nullptr) {
    choice = ChooseAmong(frontEnd.AdapterId,
                         AskForNames(reinterpret_cast<ListAdapterIdsFunction>(listAdapterIds)));
  } else if (!frontEnd.AdapterId.empty()) {
    choice.result = AdapterChoice::Result::kLibraryCannotChoose;
  }
  ReleaseLink(frontEnd);
  return choice;
}

namespace {

LinkAdapters ListAdapters(FrontEnd& frontEnd, bool askWithoutNames) {
  if (!LoadLinkLibrary(frontEnd)) {
    frontEnd.LastJob.linkLibraryError = link_loader::LastLoadError();
    return {LinkAdapters::Result::kLibraryNotLoadable, {}, true};
  }
  LinkAdapters adapters;
  const auto find = [&frontEnd](const char* name) {
    return link_loader::FindEntryPoint(frontEnd.LinkModule.handle, name);
  };
  if (void* listAdapterIds = find("ListAdapterIds")) {
    adapters = AskForNames(reinterpret_cast<ListAdapterIdsFunction>(listAdapterIds));
  } else if (void* deviceIni = find("DeviceIni")) {
    if (askWithoutNames) {
      adapters = AskForTheFirst(frontEnd, reinterpret_cast<DeviceIniFunction>(deviceIni));
    } else {
      adapters = {LinkAdapters::Result::kListed, {}, false};
    }
  } else {
    frontEnd.LastJob.linkLibraryError = "it has no entry point DeviceIni";
    adapters.result = LinkAdapters::Result::kLibraryNotLoadable;
  }
  ReleaseLink(frontEnd);
  return adapters;
}

}  // namespace

LinkAdapters ListLinkAdapters(FrontEnd& frontEnd) {
  return ListAdapters(frontEnd, true);
}

LinkAdapters ListNamedLinkAdapters(FrontEnd& frontEnd) {
  return ListAdapters(frontEnd, false);
}

}  // namespace varnel
