// A few threads that take the items of one job at a time, for work that lasts milliseconds:
// between jobs they wait awake (a sleeping thread takes longer to wake than such a job). Items
// of a job must not depend on each other: then the outcome is the same whatever the number
// of threads.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace karvo {

class Crew {
  public:
    // At most `most` threads in all, the caller's among them; fewer on a smaller machine or
    // where the system has no more to give.
    explicit Crew(int most);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // work(item) for every item in [0, items), spread over the threads; returns when all are
    // done.
    void run(int items, const std::function<void(int)>& work);

  private:
    void help();
    void take();

    std::vector<std::thread> helpers_;
    // Set before a job's generation is counted up, read by the helpers after.
    const std::function<void(int)>* work_ = nullptr;
    int items_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> busy_{0};         // helpers still on the current job
    std::atomic<long> generation_{0};  // counts jobs, so a helper takes each once
    std::atomic<bool> stopping_{false};
};

}  // namespace karvo
