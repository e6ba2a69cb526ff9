// The bin beside the table: a tap clears the table.
#pragma once

#include "platform/engine.h"

class Bin : public engine::Behaviour<Bin>, public engine::PointerHandler {
public:
    engine::ObjRef table;

    void onPointerDown(const engine::PointerEvent&) override;
    // A press on the bin that is released throws every tile of the table away.
    void onPointerUp(const engine::PointerEvent&) override;
    [[nodiscard]] bool handlesDrag() const override { return false; }
    void clearTable();
    void remapRefs(const engine::CloneMap& m) override { table.remap(m); }
};
