// The page's text as a reader sees it: the text of the box tree in order, white space collapsed,
// a line break between block-level boxes. UTF-8.
#pragma once
#include "foundation/mem.h"
#include "layout/box.h"

namespace tamrel_app {

void page_text(const Box* root, Buf& out);
// Writes it to the file at path; false when the file cannot be written whole.
[[nodiscard]] bool page_text_write(const char* path, const Box* root);

}  // namespace tamrel_app
