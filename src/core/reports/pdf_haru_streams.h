#pragma once

#include <functional>

#include <QtGlobal>

// What keeps a long document's memory flat where libharu would hold all of
// it: its page content and its written file. Both reach into libharu's own
// records, which a library linked as a DLL keeps to itself; there each
// reports that it did nothing, and the caller goes the plain way.
namespace fvm::pdf {

// libharu keeps the content of every page in memory, uncompressed, until the
// whole file is written: a table of a million rows would hold over a
// gigabyte of page content. This compresses a finished page's content at
// once, as the written file will hold it; nothing may be drawn on the page
// afterwards. False, with the page left as it was, where this build can't
// reach libharu's page content (a library linked as a DLL exports none of
// the stream functions) or the page isn't laid out as this expects.
bool compress_finished_page(void* page);

// Writes the document (an HPDF_Doc) to write, a piece of about a megabyte at
// a time, instead of into libharu's memory as HPDF_SaveToStream does, which
// holds the whole file. What write throws comes through once libharu has
// stopped. False, with nothing written, where this build can't do so.
bool save_in_pieces(void* pdf, const std::function<void(const char* data, qsizetype size)>& write);

}  // namespace fvm::pdf
