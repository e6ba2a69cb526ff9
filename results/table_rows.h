// What the score table and the word table share: a row copied from its template and
// stacked from the top of the table, spaceSize apart, and the texts of its children.
#pragma once

#include "platform/engine.h"

#include <string>

namespace results {

// A copy of tmpl as the index-th row of table (0 at the top), as wide as the table less
// the template's margin to the table's sides; none without a template.
engine::Object* stackRow(engine::Object& table, const engine::ObjRef& tmpl, int index, float rowSize, int spaceSize);

// The text of the label on row's child of that name, when there is one.
void setRowText(engine::Object* row, const char* child, const std::string& text);

} // namespace results
