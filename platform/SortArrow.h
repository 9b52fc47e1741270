#pragma once

class QHeaderView;

// The sort arrow a list's header shows for its first-listed order. Each style has its own idea of which
// way Qt's ascending order points (one draws it down, another up), so the header draws the arrow itself,
// with the style's own arrow, pointing the way it is asked.
namespace sortarrow {

void show(QHeaderView *header, int section, bool pointingDown);

} // namespace sortarrow
