// Work that runs beside the frame loop: on a thread of its own on the desktop; in the
// browser, which has no threads here, as a deferred step that the next frame runs (or
// join() runs at once). Either way join() returns once the work is done.
#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
// Runs the deferred steps queued so far; the web front end calls it once per frame.
void runDeferredSteps();
void deferStep(std::shared_ptr<std::function<void()>> work);

class BackgroundTask {
public:
    BackgroundTask() = default;
    template <typename Fn>
        requires(!std::same_as<std::decay_t<Fn>, BackgroundTask>)
    explicit BackgroundTask(Fn&& fn) : work_(std::make_shared<std::function<void()>>(std::forward<Fn>(fn))) {
        deferStep(work_);
    }
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&&) noexcept = default;
    ~BackgroundTask() { join(); }
    [[nodiscard]] bool joinable() const { return work_ != nullptr; }
    // Runs the work now unless a frame has run it already.
    void join() {
        if (!work_) return;
        if (*work_) std::exchange(*work_, nullptr)();
        work_.reset();
    }

private:
    std::shared_ptr<std::function<void()>> work_;
};
#else
class BackgroundTask {
public:
    BackgroundTask() = default;
    template <typename Fn>
        requires(!std::same_as<std::decay_t<Fn>, BackgroundTask>)
    explicit BackgroundTask(Fn&& fn) : t_(std::forward<Fn>(fn)) {}
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&&) noexcept = default;
    ~BackgroundTask() { join(); }
    [[nodiscard]] bool joinable() const { return t_.joinable(); }
    void join() {
        if (t_.joinable()) t_.join();
    }

private:
    std::thread t_;
};
#endif

// A shared pointer that threads swap atomically. libc++ 14 (the web build's) has no
// std::atomic<std::shared_ptr>; the browser build runs on one thread, so a plain one serves.
#ifdef __EMSCRIPTEN__
template <typename T>
class AtomicShared {
public:
    [[nodiscard]] std::shared_ptr<T> load(std::memory_order = std::memory_order_seq_cst) const { return p_; }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired, std::memory_order,
                               std::memory_order) {
        if (p_ != expected) {
            expected = p_;
            return false;
        }
        p_ = std::move(desired);
        return true;
    }

private:
    std::shared_ptr<T> p_;
};
#else
template <typename T>
using AtomicShared = std::atomic<std::shared_ptr<T>>;
#endif

} // namespace engine
