// The model check's explorer: the threads of a run take turns, one step at a
// time, in an order chosen afresh for each run, depth first.
#include "interleavings.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quickfp::testing_support {

namespace {

// Thrown into the threads of a run that is over, to unwind them.
struct Abandoned {};

enum class State { kRunning, kReady, kAsleep, kDone };

class Run {
 public:
  // Makes the choices of `prefix` first, then the first choice each time.
  explicit Run(std::vector<int> prefix) : prefix_(std::move(prefix)) {}

  // Runs `bodies` to their end or until one sleeps for ever; true then.
  bool Go(const ThreadBodies& bodies);

  // The choices made, each with how many there were.
  const std::vector<std::pair<int, int>>& Choices() const { return choices_; }
  const std::string& Order() const { return order_; }

  void Point();
  void Sleep(ModelSync::Atomic<std::uint32_t>& word, std::uint32_t seen);
  void Wake(const void* word, unsigned count);

 private:
  // Waits, with `lock` held, until this thread has the turn.
  void AwaitTurn(std::unique_lock<std::mutex>& lock);

  std::vector<int> prefix_;
  std::vector<std::pair<int, int>> choices_;
  std::string order_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> states_;
  std::vector<const void*> asleep_on_;
  int turn_ = -1;
  bool abandoned_ = false;
};

thread_local Run* current_run = nullptr;
thread_local int current_thread = -1;

void Run::AwaitTurn(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [&] {
    return abandoned_ || (turn_ == current_thread &&
                          states_[current_thread] == State::kReady);
  });
  if (abandoned_) throw Abandoned();
  states_[current_thread] = State::kRunning;
}

void Run::Point() {
  std::unique_lock lock(mutex_);
  states_[current_thread] = State::kReady;
  turn_ = -1;
  changed_.notify_all();
  AwaitTurn(lock);
}

void Run::Sleep(ModelSync::Atomic<std::uint32_t>& word, std::uint32_t seen) {
  Point();
  std::unique_lock lock(mutex_);
  if (word.Peek() != seen) return;
  states_[current_thread] = State::kAsleep;
  asleep_on_[current_thread] = &word;
  turn_ = -1;
  changed_.notify_all();
  AwaitTurn(lock);
}

void Run::Wake(const void* word, unsigned count) {
  Point();
  std::unique_lock lock(mutex_);
  for (std::size_t i = 0; i < states_.size() && count != 0; ++i) {
    if (states_[i] == State::kAsleep && asleep_on_[i] == word) {
      states_[i] = State::kReady;
      --count;
    }
  }
}

bool Run::Go(const ThreadBodies& bodies) {
  states_.assign(bodies.size(), State::kRunning);
  asleep_on_.assign(bodies.size(), nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    threads.emplace_back([this, i, &bodies] {
      current_run = this;
      current_thread = static_cast<int>(i);
      try {
        Point();
        bodies[i]();
      } catch (const Abandoned&) {
      }
      const std::lock_guard lock(mutex_);
      states_[i] = State::kDone;
      turn_ = -1;
      changed_.notify_all();
    });
  }
  bool stuck = false;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] {
        if (turn_ != -1) return false;
        for (const State state : states_) {
          if (state == State::kRunning) return false;
        }
        return true;
      });
      std::vector<int> ready;
      bool asleep = false;
      for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i] == State::kReady) ready.push_back(static_cast<int>(i));
        asleep = asleep || states_[i] == State::kAsleep;
      }
      if (ready.empty()) {
        stuck = asleep;
        break;
      }
      const std::size_t depth = choices_.size();
      const int choice = depth < prefix_.size() ? prefix_[depth] : 0;
      choices_.emplace_back(choice, static_cast<int>(ready.size()));
      turn_ = ready[static_cast<std::size_t>(choice)];
      order_ += static_cast<char>('0' + turn_);
      changed_.notify_all();
    }
    abandoned_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  return stuck;
}

}  // namespace

void InterleavingPoint() {
  if (current_run != nullptr) current_run->Point();
}

void ModelSync::Wait(Atomic<std::uint32_t>& word, std::uint32_t seen) {
  if (current_run != nullptr) current_run->Sleep(word, seen);
}

void ModelSync::Wake(Atomic<std::uint32_t>& word, unsigned count) {
  if (current_run != nullptr) current_run->Wake(&word, count);
}

Exploration ExploreInterleavings(const std::function<ThreadBodies()>& make,
                                 std::size_t limit) {
  Exploration exploration;
  std::vector<int> prefix;
  while (exploration.interleavings < limit) {
    Run run(prefix);
    const ThreadBodies bodies = make();
    const bool stuck = run.Go(bodies);
    ++exploration.interleavings;
    if (stuck) {
      exploration.stuck = run.Order();
      return exploration;
    }
    // The next interleaving depth first: the last choice with another
    // left, taken, and the first choice after it.
    std::vector<std::pair<int, int>> choices = run.Choices();
    while (!choices.empty() &&
           choices.back().first + 1 == choices.back().second) {
      choices.pop_back();
    }
    if (choices.empty()) {
      exploration.complete = true;
      return exploration;
    }
    prefix.clear();
    for (const auto& [choice, options] : choices) prefix.push_back(choice);
    ++prefix.back();
  }
  return exploration;
}

}  // namespace quickfp::testing_support
