#include "rank/sliding_windows.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace velmor {
namespace {

// Below this many windows to bring up to date an update is not worth waking the other workers for.
constexpr size_t parallelWindows = 3000;

// Windows ahead whose data is fetched while one is brought up to date: each reads a few cases
// far from the last one's.
constexpr size_t prefetchDistance = 2;

bool isInPool(const SlidingWindows& windows, int32_t c) {
  const auto u = static_cast<uint32_t>(c);
  return ((windows.inPool[u >> 6] >> (u & 63)) & 1) != 0 &&
         (windows.levelOf == nullptr || windows.levelOf[u] >= windows.sweep);
}

// Calls visit(c) for every pool case c from case `from` up to (not with) case `to`, in order.
template <typename Visit>
void forEachPoolCase(const SlidingWindows& windows, int32_t from, int32_t to, Visit&& visit) {
  if (from >= to) return;
  const std::vector<uint64_t>& inPool = windows.inPool;
  auto word = static_cast<size_t>(from) >> 6;
  const auto lastWord = static_cast<size_t>(to - 1) >> 6;
  uint64_t bits = inPool[word] & (~uint64_t{0} << (static_cast<uint32_t>(from) & 63));
  for (;; bits = inPool[++word]) {
    if (word == lastWord) bits &= ~uint64_t{0} >> (63 - (static_cast<uint32_t>(to - 1) & 63));
    for (; bits != 0; bits &= bits - 1) {
      const auto c = static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
      if (windows.levelOf == nullptr || windows.levelOf[c] >= windows.sweep) visit(c);
    }
    if (word == lastWord) return;
  }
}

// The pool case `steps` pool cases after the first one at or after case `from`, or caseCount
// when the pool ends before it.
int32_t poolCaseAfter(const SlidingWindows& windows, size_t caseCount, int32_t from, size_t steps) {
  const std::vector<uint64_t>& inPool = windows.inPool;
  auto word = static_cast<size_t>(from) >> 6;
  if (word >= inPool.size()) return static_cast<int32_t>(caseCount);
  uint64_t bits = inPool[word] & (~uint64_t{0} << (static_cast<uint32_t>(from) & 63));
  if (windows.levelOf != nullptr) {  // a few cases of the bitmap have left the pool since: one by one
    for (;;) {
      for (; bits != 0; bits &= bits - 1) {
        const size_t c = word * 64 + static_cast<size_t>(std::countr_zero(bits));
        if (windows.levelOf[c] < windows.sweep) continue;
        if (steps == 0) return static_cast<int32_t>(c);
        --steps;
      }
      if (++word == inPool.size()) return static_cast<int32_t>(caseCount);
      bits = inPool[word];
    }
  }
  for (auto count = static_cast<size_t>(std::popcount(bits)); steps >= count;
       count = static_cast<size_t>(std::popcount(bits))) {
    steps -= count;
    if (++word == inPool.size()) return static_cast<int32_t>(caseCount);
    bits = inPool[word];
  }
  for (; steps > 0; --steps) bits &= bits - 1;
  return static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
}

// Appends the pool cases from case `from` up to (not with) case `to` to members, in order.
void collectPoolCases(const SlidingWindows& windows, int32_t from, int32_t to, std::vector<int32_t>& members) {
  forEachPoolCase(windows, from, to, [&members](int32_t c) { members.push_back(c); });
}

// Where a window starts once the cases placed (ascending) leave the pool: as many pool cases on from
// its old first case as cases were placed before that one. anew: a case placed among the members
// it keeps, which may have been the witness of any of them, so that they are settled anew.
struct WindowMove {
  int32_t newFirst;
  bool anew;
};

WindowMove moveWindow(const SlidingWindows& windows, size_t caseCount, std::span<const int32_t> placed,
                      int32_t oldFirst, int32_t oldEnd) {
  const auto placedAfter = std::lower_bound(placed.begin(), placed.end(), oldFirst);
  const int32_t newFirst =
      poolCaseAfter(windows, caseCount, oldFirst, static_cast<size_t>(placedAfter - placed.begin()));
  const auto placedKept = std::lower_bound(placedAfter, placed.end(), newFirst);
  return {newFirst, placedKept != placed.end() && *placedKept < oldEnd};
}

// A case that joins another window starts there without dependents.
void forgetDependents(SlidingWindows& windows, int32_t c) { windows.links[static_cast<size_t>(c)].firstDependent = -1; }

// Are all values of case a at least those of case b, and one larger?
bool dominatesStrictly(const SlidingWindows& windows, const ComparedRows& compared, int32_t a, int32_t b) {
  return windows.dominatesStrictly(compared.rows.row(static_cast<size_t>(a)), compared.rows.row(static_cast<size_t>(b)),
                                   compared.blockOrder.data(), compared.blockCount);
}


void remember(SlidingWindows& windows, int32_t c, int32_t witness) {
  const auto u = static_cast<size_t>(c);
  if (windows.links[u].witness == witness) return;
  windows.links[u].earlierWitness = windows.links[u].witness;
  windows.links[u].witness = witness;
}

// A witness remembered for case c that is a pool case from `first` up to (not with) `end`, or -1.
int32_t rememberedWitness(SlidingWindows& windows, int32_t c, int32_t first, int32_t end) {
  const auto u = static_cast<size_t>(c);
  const auto isMember = [&windows, first, end, c](int32_t k) {
    return k >= first && k < end && k != c && isInPool(windows, k);  // -1 is below every first case
  };
  const int32_t last = windows.links[u].witness;
  const int32_t earlier = windows.links[u].earlierWitness;
  // Of two, the later: it stays in the window longer.
  if (isMember(last) && (last > earlier || !isMember(earlier))) return last;
  if (!isMember(earlier)) return -1;
  windows.links[u].witness = earlier;
  windows.links[u].earlierWitness = last;
  return earlier;
}

void addWitness(SlidingWindows& windows, int32_t witness, int32_t member) {
  if (witness > member) return;  // behind its member: it stays as long
  windows.links[static_cast<size_t>(member)].nextDependent = windows.links[static_cast<size_t>(witness)].firstDependent;
  windows.links[static_cast<size_t>(witness)].firstDependent = member;
}

// Case c, a member of the window whose members so far are the pool cases from the window's first
// case up to `end` and which is neither maximal nor witnessed, becomes one or the other; the
// maximal members stay exactly those that no member dominates.
void settle(SlidingWindows& windows, const ComparedRows& compared, SlidingWindow& window, int32_t c, int32_t end) {
  int32_t witness = rememberedWitness(windows, c, window.first, end);
  const double sum = compared.sums[static_cast<size_t>(c)];
  // From the back: a witness behind the case stays as long as it, and one ahead of it the
  // longer the nearer it is.
  for (size_t k = window.maximal.size(); k-- > 0 && witness < 0;) {
    const MaximalMember& member = window.maximal[k];
    if (sumAllows(compared, member.sum, sum) && dominatesStrictly(windows, compared, member.caseNo, c)) {
      witness = member.caseNo;
      remember(windows, c, witness);
    }
  }
  if (witness >= 0) {
    addWitness(windows, witness, c);
    return;
  }
  // Maximal: the maximal members it dominates are no longer. A dominated case dominates none,
  // as its dominator would dominate that one too.
  std::erase_if(window.maximal, [&](const MaximalMember& member) {
    if (!sumAllows(compared, sum, member.sum) || !dominatesStrictly(windows, compared, c, member.caseNo)) return false;
    remember(windows, member.caseNo, c);
    addWitness(windows, c, member.caseNo);
    return true;
  });
  const auto at = std::lower_bound(window.maximal.begin(), window.maximal.end(), c,
                                   [](const MaximalMember& member, int32_t k) { return member.caseNo < k; });
  window.maximal.insert(at, {c, sum});
}

// Settles the window's members from its first case up to `end` anew.
void buildWindow(SlidingWindows& windows, const ComparedRows& compared, SlidingWindow& window, int32_t end,
                 std::vector<int32_t>& members) {
  members.clear();
  collectPoolCases(windows, window.first, end, members);
  window.maximal.clear();
  for (const int32_t c : members) settle(windows, compared, window, c, c);
}

// The members of a window are from case `first` up to (not with) the first case of the next;
// cases from oldFirst to oldEnd were before. The cases that leave it forget their dependents;
// those that stay are noted to be settled again. Drops the dependents of every case before
// oldEnd when the window is to be built anew. Only cases in the pool or just placed can have
// dependents.
void leaveWindow(SlidingWindows& windows, SlidingWindow& window, std::span<const int32_t> placed, int32_t oldFirst,
                 int32_t newFirst, int32_t oldEnd, bool anew) {
  window.unsettled.clear();
  const int32_t leftEnd = anew ? oldEnd : std::min(newFirst, oldEnd);
  const auto leave = [&windows, &window, newFirst, anew](int32_t w) {
    int32_t& dependent = windows.links[static_cast<size_t>(w)].firstDependent;
    for (int32_t d = dependent; d != -1; d = windows.links[static_cast<size_t>(d)].nextDependent) {
      if (!anew && d >= newFirst && windows.links[static_cast<size_t>(d)].witness == w) window.unsettled.push_back(d);
    }
    dependent = -1;
  };
  forEachPoolCase(windows, oldFirst, leftEnd, leave);
  for (auto c = std::lower_bound(placed.begin(), placed.end(), oldFirst); c != placed.end() && *c < leftEnd; ++c) leave(*c);
  if (anew) return;
  std::vector<MaximalMember>& maximal = window.maximal;
  maximal.erase(maximal.begin(), std::find_if(maximal.begin(), maximal.end(), [newFirst](const MaximalMember& member) {
                  return member.caseNo >= newFirst;
                }));
}

// Moves the window's front to case newFirst and its back from case oldEnd to case newEnd, when no
// case placed since the last update lay among the members it keeps, after leaveWindow.
void slideWindow(SlidingWindows& windows, const ComparedRows& compared, SlidingWindow& window, int32_t newFirst,
                 int32_t oldEnd, int32_t newEnd, std::vector<int32_t>& members) {
  window.first = newFirst;
  // Many cases placed before a small window can move it past its old end.
  const int32_t joinFrom = std::max(oldEnd, newFirst);
  for (const int32_t c : window.unsettled) settle(windows, compared, window, c, joinFrom);
  members.clear();
  collectPoolCases(windows, joinFrom, newEnd, members);
  for (const int32_t c : members) settle(windows, compared, window, c, c);
}

// Does a case with the same values as c lie in the pool from case first up to (not with) end?
bool hasTwinIn(const SlidingWindows& windows, int32_t c, int32_t first, int32_t end) {
  for (int32_t twin = windows.previousTwin[static_cast<size_t>(c)]; twin >= first;
       twin = windows.previousTwin[static_cast<size_t>(twin)]) {
    if (isInPool(windows, twin)) return true;
  }
  for (int32_t twin = windows.nextTwin[static_cast<size_t>(c)]; twin != -1 && twin < end;
       twin = windows.nextTwin[static_cast<size_t>(twin)]) {
    if (isInPool(windows, twin)) return true;
  }
  return false;
}

uint64_t rowHash(const float* row, size_t stride) {
  uint64_t hash = 0x9E3779B97F4A7C15u;
  for (size_t k = 0; k < stride; ++k) {
    const float value = row[k] + 0.0f;  // -0 and +0 are the same value
    hash = (hash ^ std::bit_cast<uint32_t>(value)) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  return hash;
}

bool sameValues(const float* a, const float* b, size_t stride) {
  for (size_t k = 0; k < stride; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Per case the previous and the next case with the same values, or -1.
void findTwins(const CaseRows& rows, std::vector<int32_t>& previous, std::vector<int32_t>& next) {
  std::vector<std::pair<uint64_t, int32_t>> keyed(rows.caseCount);
  for (size_t c = 0; c < rows.caseCount; ++c) keyed[c] = {rowHash(rows.row(c), rows.stride), static_cast<int32_t>(c)};
  std::sort(keyed.begin(), keyed.end());
  previous.assign(rows.caseCount, -1);
  next.assign(rows.caseCount, -1);
  for (size_t runStart = 0, k = 0; k < keyed.size(); ++k) {
    if (keyed[k].first != keyed[runStart].first) runStart = k;
    const int32_t c = keyed[k].second;
    for (size_t j = k; j-- > runStart;) {  // the same hash and an earlier case: nearly always the same values
      const int32_t earlier = keyed[j].second;
      if (sameValues(rows.row(static_cast<size_t>(earlier)), rows.row(static_cast<size_t>(c)), rows.stride)) {
        previous[static_cast<size_t>(c)] = earlier;
        next[static_cast<size_t>(earlier)] = c;
        break;
      }
    }
  }
}

// The first cases of the windows of windowSize pool cases.
void placeWindows(SlidingWindows& windows, size_t caseCount, size_t windowSize, size_t windowCount) {
  windows.windows.resize(windowCount);
  int32_t first = poolCaseAfter(windows, caseCount, 0, 0);
  for (SlidingWindow& window : windows.windows) {
    window.first = first;
    first = poolCaseAfter(windows, caseCount, first, windowSize);
  }
}

void leavePool(SlidingWindows& windows, std::span<const int32_t> cases) {
  for (const int32_t c : cases) windows.inPool[static_cast<size_t>(c) >> 6] &= ~(uint64_t{1} << (c & 63));
}

// Makes inPool the pool of sweep, from the levels.
void movePoolTo(SlidingWindows& windows, const std::vector<int32_t>& levelOf, const CasesByLevel& levels,
                int32_t sweep) {
  if (windows.poolSweep == 0 || windows.poolSweep > sweep) {
    const size_t caseCount = levelOf.size();
    windows.inPool.assign((caseCount + 63) / 64, 0);
    for (size_t c = 0; c < caseCount; ++c) {
      if (levelOf[c] >= sweep) windows.inPool[c >> 6] |= uint64_t{1} << (c & 63);
    }
  } else {
    for (int32_t level = windows.poolSweep; level < sweep; ++level) leavePool(windows, levels.of(level));
  }
  windows.poolSweep = sweep;
}

// Builds the windows of windowSize pool cases of the sweep anew; survivors gets their survivors.
void buildWindowsAhead(SlidingWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& levelOf,
                       const CasesByLevel& levels, int32_t sweep, size_t windowSize, std::vector<int32_t>& survivors) {
  const size_t caseCount = compared.rows.caseCount;
  movePoolTo(windows, levelOf, levels, sweep);
  windows.sweep = sweep;
  windows.poolSize = levels.order.size() - levels.start[static_cast<size_t>(sweep)];
  placeWindows(windows, caseCount, windowSize, (windows.poolSize + windowSize - 1) / windowSize);
  for (CaseLinks& links : windows.links) links.firstDependent = -1;
  windows.parts.resize(std::max<size_t>(windows.parts.size(), 1));
  std::vector<int32_t>& members = windows.parts[0].members;
  survivors.clear();
  for (size_t w = 0; w < windows.windows.size(); ++w) {
    const int32_t end = w + 1 < windows.windows.size() ? windows.windows[w + 1].first : static_cast<int32_t>(caseCount);
    buildWindow(windows, compared, windows.windows[w], end, members);
    for (const MaximalMember& member : windows.windows[w].maximal) survivors.push_back(member.caseNo);
  }
  windows.windowSize = windowSize;
}

// Brings the windows, up to date for the sweep before firstSweep, up to date for the sweeps from
// firstSweep on, one survivors[k] for sweep firstSweep + k, each window through all of them before
// the window before it. A window's cases come from the window after it, which has let them go
// (leaveWindow) in every sweep before the window sees them; a window only reads and changes the
// links of its own members, and the cases that leave it have left every window after it.
void followWindowByWindow(SlidingWindows& windows, const ComparedRows& compared, const CasesByLevel& levels,
                          int32_t firstSweep, std::span<std::vector<int32_t>> survivors) {
  const size_t caseCount = compared.rows.caseCount;
  const size_t windowSize = windows.windowSize;
  const size_t sweeps = survivors.size();
  // Per sweep: the cases placed in the sweep before it and the windows it has.
  std::vector<size_t> windowCounts(sweeps);
  size_t poolSize = windows.poolSize;
  for (size_t k = 0; k < sweeps; ++k) {
    poolSize -= levels.of(firstSweep + static_cast<int32_t>(k) - 1).size();
    windowCounts[k] = (poolSize + windowSize - 1) / windowSize;
  }
  // The first cases of the window after the one being brought up to date and of that one, per
  // sweep from the one before firstSweep; caseCount where the window is gone or never was.
  std::vector<int32_t> nextFirsts(sweeps + 1, static_cast<int32_t>(caseCount));
  std::vector<int32_t> firsts(sweeps + 1);
  windows.parts.resize(std::max<size_t>(windows.parts.size(), 1));
  std::vector<int32_t>& members = windows.parts[0].members;
  for (size_t w = windows.windows.size(); w-- > 0;) {
    SlidingWindow& window = windows.windows[w];
    firsts[0] = window.first;
    for (size_t k = 0; k < sweeps; ++k) {
      const int32_t sweep = firstSweep + static_cast<int32_t>(k);
      const std::span<const int32_t> placed = levels.of(sweep - 1);
      const int32_t oldEnd = nextFirsts[k];
      if (w >= windowCounts[k]) {
        // Gone: its cases join the last window, which must find them free of their dependents.
        if (firsts[k] != static_cast<int32_t>(caseCount)) {
          windows.sweep = sweep - 1;
          forEachPoolCase(windows, window.first, oldEnd, [&windows](int32_t c) { forgetDependents(windows, c); });
        }
        firsts[k + 1] = static_cast<int32_t>(caseCount);
        continue;
      }
      windows.sweep = sweep;
      // Before the first case placed and not the last window: nothing changed.
      if (placed.front() < oldEnd || w + 1 == windowCounts[k]) {
        const WindowMove move = moveWindow(windows, caseCount, placed, window.first, oldEnd);
        leaveWindow(windows, window, placed, window.first, move.newFirst, oldEnd, move.anew);
        if (move.anew) {
          window.first = move.newFirst;
          buildWindow(windows, compared, window, nextFirsts[k + 1], members);
        } else {
          slideWindow(windows, compared, window, move.newFirst, oldEnd, nextFirsts[k + 1], members);
        }
      }
      firsts[k + 1] = window.first;
      // In reverse, to be turned round with the whole sweep's survivors.
      for (auto member = window.maximal.rbegin(); member != window.maximal.rend(); ++member) {
        survivors[k].push_back(member->caseNo);
      }
    }
    std::swap(firsts, nextFirsts);
  }
  for (std::vector<int32_t>& sweepSurvivors : survivors) std::reverse(sweepSurvivors.begin(), sweepSurvivors.end());
  windows.windows.resize(windowCounts.back());
  windows.poolSize = poolSize;
}

}  // namespace

CasesByLevel casesByLevel(const std::vector<int32_t>& levelOf) {
  CasesByLevel levels;
  const int32_t lastLevel = levelOf.empty() ? 0 : *std::max_element(levelOf.begin(), levelOf.end());
  levels.start.assign(static_cast<size_t>(lastLevel) + 2, 0);
  for (const int32_t level : levelOf) ++levels.start[static_cast<size_t>(level) + 1];
  for (size_t level = 1; level < levels.start.size(); ++level) levels.start[level] += levels.start[level - 1];
  levels.order.resize(levelOf.size());
  std::vector<size_t> next(levels.start.begin(), levels.start.end() - 1);
  for (size_t c = 0; c < levelOf.size(); ++c) {
    levels.order[next[static_cast<size_t>(levelOf[c])]++] = static_cast<int32_t>(c);
  }
  return levels;
}

void filterSlidingWindowsAhead(SlidingWindows& windows, const ComparedRows& compared,
                               const std::vector<int32_t>& levelOf, const CasesByLevel& levels, int32_t firstSweep,
                               size_t windowSize, std::vector<std::vector<int32_t>>& survivors) {
  for (std::vector<int32_t>& sweepSurvivors : survivors) sweepSurvivors.clear();
  if (survivors.empty()) return;
  windows.levelOf = levelOf.data();
  size_t built = 0;
  if (windows.windowSize != windowSize || windows.aheadSweep != firstSweep - 1 || windows.windows.empty()) {
    buildWindowsAhead(windows, compared, levelOf, levels, firstSweep, windowSize, survivors[0]);
    built = 1;
  }
  if (built < survivors.size()) {
    followWindowByWindow(windows, compared, levels, firstSweep + static_cast<int32_t>(built),
                         std::span(survivors).subspan(built));
  }
  const auto lastSweep = firstSweep + static_cast<int32_t>(survivors.size()) - 1;
  movePoolTo(windows, levelOf, levels, lastSweep);
  windows.aheadSweep = lastSweep;
  windows.levelOf = nullptr;
}

void startSlidingWindows(SlidingWindows& windows, const ComparedRows& compared, bool weak) {
  const size_t caseCount = compared.rows.caseCount;
  windows.inPool.assign((caseCount + 63) / 64, ~uint64_t{0});
  if (caseCount % 64 != 0) windows.inPool.back() = (uint64_t{1} << (caseCount % 64)) - 1;
  windows.poolSize = caseCount;
  windows.windowSize = 0;
  windows.poolSweep = 1;
  windows.aheadSweep = 0;
  windows.windows.clear();
  windows.links.assign(caseCount, CaseLinks{});
  windows.dominatesStrictly = strictDominanceKernel();
  if (weak && windows.previousTwin.size() != caseCount) findTwins(compared.rows, windows.previousTwin, windows.nextTwin);
}

void filterSlidingWindows(SlidingWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& placed,
                          size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors) {
  const size_t caseCount = compared.rows.caseCount;
  windows.poolSweep = 0;  // not known here
  windows.aheadSweep = 0;
  leavePool(windows, placed);
  windows.poolSize -= placed.size();
  const size_t oldCount = windows.windows.size();
  const size_t windowCount = (windows.poolSize + windowSize - 1) / windowSize;
  // The windows from firstChanged on are brought up to date; the others keep their survivors.
  // nextFirst holds their new first cases, windows[w].first their old ones until then.
  size_t firstChanged = 0;
  const bool rebuild = windowSize != windows.windowSize;
  if (rebuild) {
    placeWindows(windows, caseCount, windowSize, windowCount);
  } else {
    if (placed.empty()) return;
    const auto after = std::upper_bound(windows.windows.begin(), windows.windows.end(), placed.front(),
                                        [](int32_t c, const SlidingWindow& window) { return c < window.first; });
    firstChanged = after == windows.windows.begin() ? 0 : static_cast<size_t>(after - windows.windows.begin()) - 1;
    // When the cases placed lay only in windows that are now gone, the last window takes their members.
    firstChanged = std::min(firstChanged, windowCount - 1);
  }
  const size_t changed = windowCount - firstChanged;
  windows.nextFirst.resize(windowCount);
  windows.oldEnds.resize(changed);
  windows.anew.assign(changed, rebuild ? 1 : 0);
  const bool parallel = changed >= parallelWindows && workers.workerCount() > 1;
  const size_t partCount = parallel ? std::min(changed, partsPerWorker * workers.workerCount()) : 1;
  windows.parts.resize(partCount);
  windows.survivorEnds.resize(windowCount);
  for (PartScratch& part : windows.parts) part.survivors.clear();
  std::vector<int32_t>& oldEnds = windows.oldEnds;
  std::vector<uint8_t>& anew = windows.anew;

  // Lets the cases that leave window w go, once its new first case is known.
  const auto leave = [&](size_t w) {
    if (w + prefetchDistance < windowCount) {  // the old first case of that window
      __builtin_prefetch(&windows.links[static_cast<size_t>(oldEnds[w + prefetchDistance - 1 - firstChanged])]);
    }
    SlidingWindow& window = windows.windows[w];
    const int32_t oldEnd = oldEnds[w - firstChanged];
    const WindowMove move = moveWindow(windows, caseCount, placed, window.first, oldEnd);
    windows.nextFirst[w] = move.newFirst;
    anew[w - firstChanged] = move.anew ? 1 : 0;
    leaveWindow(windows, window, placed, window.first, move.newFirst, oldEnd, move.anew);
  };
  // Settles the members of window w, after leave(w) and leave(w + 1): the cases that leave one
  // window join the one before, which must find them free of their old dependents.
  const auto settleWindow = [&](size_t part, size_t w) {
    if (w + prefetchDistance < windowCount) {
      const auto joinFrom = static_cast<size_t>(oldEnds[w + prefetchDistance - firstChanged]);
      if (joinFrom < caseCount) {
        __builtin_prefetch(&windows.links[joinFrom]);
        __builtin_prefetch(&compared.sums[joinFrom]);
      }
      __builtin_prefetch(windows.windows[w + prefetchDistance].maximal.data());
    }
    SlidingWindow& window = windows.windows[w];
    const int32_t newFirst = windows.nextFirst[w];
    const int32_t newEnd = w + 1 < windowCount ? windows.nextFirst[w + 1] : static_cast<int32_t>(caseCount);
    if (anew[w - firstChanged] != 0) {
      window.first = newFirst;
      buildWindow(windows, compared, window, newEnd, windows.parts[part].members);
    } else {
      slideWindow(windows, compared, window, newFirst, oldEnds[w - firstChanged], newEnd, windows.parts[part].members);
    }
    std::vector<int32_t>& partSurvivors = windows.parts[part].survivors;
    for (const MaximalMember& member : window.maximal) {
      if (windows.previousTwin.empty() || !hasTwinIn(windows, member.caseNo, newFirst, newEnd)) {
        partSurvivors.push_back(member.caseNo);
      }
    }
    windows.survivorEnds[w] = partSurvivors.size();
  };
  const auto partBegin = [&](size_t part) { return firstChanged + partStart(changed, partCount, part); };
  const auto forEachPart = [&](auto&& body) {
    auto task = [&body](size_t part) { body(part); };
    if (parallel) {
      workers.run(partCount, task);
    } else {
      task(0);
    }
  };

  if (rebuild) {
    for (size_t w = 0; w < windowCount; ++w) windows.nextFirst[w] = windows.windows[w].first;
    for (CaseLinks& links : windows.links) links.firstDependent = -1;
    forEachPart([&](size_t part) {
      for (size_t w = partBegin(part); w < partBegin(part + 1); ++w) settleWindow(part, w);
    });
  } else {
    // Read before any window moves: the old end of a window is the old first case of the next.
    for (size_t w = firstChanged; w < windowCount; ++w) {
      oldEnds[w - firstChanged] = w + 1 < oldCount ? windows.windows[w + 1].first : static_cast<int32_t>(caseCount);
    }
    // The windows after the last are gone: their members join it.
    const auto forget = [&windows](int32_t c) { forgetDependents(windows, c); };
    forEachPoolCase(windows, oldEnds.back(), static_cast<int32_t>(caseCount), forget);
    for (auto c = std::lower_bound(placed.begin(), placed.end(), oldEnds.back()); c != placed.end(); ++c) forget(*c);
    if (placed.size() < windowSize) {
      // No window moves by its length, so what leave(w) and settleWindow(w) touch lies between
      // the old first case of w and the old end of w + 1: a part settles each window right after
      // the next has let its cases go, while they are in cache, and the last window of a part,
      // which waits for the first of the next, afterwards.
      forEachPart([&](size_t part) {
        leave(partBegin(part));
        for (size_t w = partBegin(part); w + 1 < partBegin(part + 1); ++w) {
          leave(w + 1);
          settleWindow(part, w);
        }
      });
      for (size_t part = 0; part < partCount; ++part) settleWindow(part, partBegin(part + 1) - 1);
    } else {
      forEachPart([&](size_t part) {
        for (size_t w = partBegin(part); w < partBegin(part + 1); ++w) leave(w);
      });
      forEachPart([&](size_t part) {
        for (size_t w = partBegin(part); w < partBegin(part + 1); ++w) settleWindow(part, w);
      });
    }
  }
  windows.windows.resize(windowCount);
  windows.windowSize = windowSize;
  survivors.resize(firstChanged == 0 ? 0 : windows.survivorEnds[firstChanged - 1]);
  for (size_t part = 0; part < partCount; ++part) {
    const size_t offset = survivors.size();
    for (size_t w = firstChanged + partStart(changed, partCount, part);
         w < firstChanged + partStart(changed, partCount, part + 1); ++w) {
      windows.survivorEnds[w] += offset;
    }
    survivors.insert(survivors.end(), windows.parts[part].survivors.begin(), windows.parts[part].survivors.end());
  }
}

}  // namespace velmor
