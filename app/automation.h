// The automation driver: one JSON command per line in, one JSON answer per line out.
// Tests, bots, benchmarks and people drive the real game through it.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace app {

class Automation {
public:
    // runFrames advances the game by n frames of the fixed time step.
    Automation(engine::Engine& e, double timeStep, std::function<void(long)> runFrames)
        : e_(e), step_(timeStep), runFrames_(std::move(runFrames)) {}

    // Handles one line; the answer is always a JSON object with "ok".
    [[nodiscard]] nlohmann::json handleLine(const std::string& line);
    [[nodiscard]] nlohmann::json handle(const nlohmann::json& cmd);
    [[nodiscard]] bool quit() const { return quit_; }

    // The description of one object, as "objects" and "find" give it.
    [[nodiscard]] static nlohmann::json describe(const engine::Object& o);

private:
    [[nodiscard]] engine::Object* target(const nlohmann::json& cmd, std::string& err) const;
    [[nodiscard]] bool point(const nlohmann::json& cmd, engine::Vec2& p, std::string& err) const;

    engine::Engine& e_;
    double step_;
    std::function<void(long)> runFrames_;
    bool quit_ = false;
};

} // namespace app
