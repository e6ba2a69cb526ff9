/*
 * Places a cloned row by its index alone, so callers must pass consecutive indices to get a stack
 * without holes, and fills the clone's labels by child name.
 */
#include "results/table_rows.h"

#include "platform/ui.h"

namespace results {

engine::Object* stackRow(engine::Object& table, const engine::ObjRef& tmpl, int index, float rowSize, int spaceSize) {
    if (!tmpl) return nullptr;
    engine::Object* row = tmpl->clone(&table, false);
    row->setLocalEulerAngles({});
    const float gap = static_cast<float>(spaceSize);
    // With the anchors spanning the table, the size is relative to its width: a table of 1000 and
    // a template of 960 give -40, hence a row of 960.
    const float inset = table.rectSize().x - tmpl->rectSize().x;
    row->setAnchors({0, 1}, {1, 1});
    row->setPivot({0.5f, 1});
    row->setSizeDelta({-inset, rowSize});
    row->setAnchoredPosition({0, -(gap + static_cast<float>(index) * (rowSize + gap))});
    row->setActive(true);
    return row;
}

void setRowText(engine::Object* row, const char* child, const std::string& text) {
    if (auto* o = row ? row->find(child) : nullptr)
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
}

} // namespace results
