#pragma once

namespace fvm::pdf {

// libharu keeps the content of every page in memory, uncompressed, until the
// whole file is written: a table of a million rows would hold over a
// gigabyte of page content. This compresses a finished page's content at
// once, as the written file will hold it; nothing may be drawn on the page
// afterwards. False, with the page left as it was, where this build can't
// reach libharu's page content (a library linked as a DLL exports none of
// the stream functions) or the page isn't laid out as this expects.
bool compress_finished_page(void* page);

}  // namespace fvm::pdf
