// Named resumable routines on C++20 coroutines.
//
// A Routine is a lazily started coroutine. Component::startRoutine runs it at once up to
// its first wait; the engine resumes it from the frame loop when the wait is over.
// Waits: co_await nextFrame(), seconds(t) (scaled time), realSeconds(t), until(pred),
// another running routine (its handle), or a Routine value (a nested step that the caller
// waits for). Stopping a routine destroys its frame, and with it every nested step.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

struct Wait {
    enum class Kind { None, Frame, Scaled, Real, Until };
    Kind kind = Kind::None;
    double until = 0;          // clock value for Scaled and Real
    std::uint64_t frame = 0;   // frame in which the wait began
    std::function<bool()> pred;
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        std::coroutine_handle<promise_type> parent;
        std::coroutine_handle<promise_type> child;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto parent = h.promise().parent;
                if (!parent) return std::noop_coroutine();
                parent.promise().child = nullptr;
                return parent;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    [[nodiscard]] Handle release() { return std::exchange(h_, {}); }
    [[nodiscard]] bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a Routine runs it as a nested step of the awaiting routine.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        h_.promise().parent = parent;
        parent.promise().child = h_;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// A nested step that hands back a value: `T v = co_await task;` runs the task's routine as
// a nested step of the awaiting routine and gives its result. make() passes the routine
// the place to write the result to. Stopping the awaiting routine destroys the step and
// the result with it. The task gives its pointers away as it goes, so a second
// destruction of the same task (g++ 12 may destroy a co_await temporary twice when the
// routine is stopped while it waits) releases nothing twice.
template <class T>
class Task {
public:
    // body(T* out) -> Routine: the step, which writes its result through out.
    template <class F>
    [[nodiscard]] static Task make(F&& body) {
        T* out = new T{};
        return Task(body(out), out);
    }
    Task(Task&& o) noexcept : body_(std::move(o.body_)), out_(std::exchange(o.out_, nullptr)) {}
    Task& operator=(Task&&) = delete;
    ~Task() {
        body_ = Routine();
        delete std::exchange(out_, nullptr);
    }

    bool await_ready() const noexcept { return body_.await_ready(); }
    std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept { return body_.await_suspend(parent); }
    T await_resume() { return std::move(*out_); }

private:
    Task(Routine body, T* out) : body_(std::move(body)), out_(out) {}
    Routine body_;
    T* out_;
};

// Identifies a started routine; reads as not running once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    [[nodiscard]] bool running() const;
    [[nodiscard]] std::uint64_t id() const { return id_; }

    bool await_ready() const { return !running(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}

private:
    std::uint64_t id_ = 0;
};

// Sets the innermost routine's wait; implemented by the engine, which knows the clocks.
void suspendOn(Routine::Handle h, Wait::Kind kind, double seconds, std::function<bool()> pred = {});

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { suspendOn(h, Wait::Kind::Frame, 0); }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double seconds;
    bool real;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        suspendOn(h, real ? Wait::Kind::Real : Wait::Kind::Scaled, seconds);
    }
    void await_resume() const noexcept {}
};

// g++ 12 destroys some temporaries of a co_await expression twice when the routine is
// destroyed while it waits (a stop by name). So this awaiter holds its condition through
// a plain pointer and gives it away on suspension: destroying the awaiter again is
// harmless, and nothing the condition captured is released twice.
struct WaitUntil {
    std::function<bool()>* pred = nullptr;
    bool await_ready() const { return (*pred)(); }
    void await_suspend(Routine::Handle h) {
        std::function<bool()> p = std::move(*pred);
        delete std::exchange(pred, nullptr);
        suspendOn(h, Wait::Kind::Until, 0, std::move(p));
    }
    void await_resume() { delete std::exchange(pred, nullptr); }
};
[[nodiscard]] inline NextFrame nextFrame() { return {}; }
[[nodiscard]] inline WaitSeconds seconds(double s) { return {s, false}; }
[[nodiscard]] inline WaitSeconds realSeconds(double s) { return {s, true}; }
// A condition written in place must capture only trivially destructible values (this,
// pointers, references, numbers): g++ 12 may destroy such a temporary twice when the
// routine is stopped while it waits. Keep anything else in a local and capture a pointer
// or a reference to it; a named std::function is fine too.
template <class F>
[[nodiscard]] WaitUntil until(F&& pred) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                  "co_await until(...): capture only trivially destructible values in a condition written in place");
    return {new std::function<bool()>(std::forward<F>(pred))};
}

} // namespace engine
