#pragma once
// `strumvale-tool contact-sheet DATA_DIR OUT.png`: every picture of a data
// directory in a labelled grid. Models get a cell of their own drawn by a
// hook that a model renderer can replace.

#include <cairo.h>

#include <functional>
#include <string>

namespace tool {

// Draws the model file `path` into the cell (x, y, size x size) of the
// sheet. The default draws an empty labelled frame.
using ModelCellDrawer = std::function<void(cairo_t* cr, double x, double y, double size, const std::string& path)>;
void SetContactSheetModelDrawer(ModelCellDrawer drawer);

// Builds the sheet; false (with a message on stderr) when nothing could be
// drawn or written.
bool MakeContactSheet(const std::string& dataDir, const std::string& outPng);

} // namespace tool
