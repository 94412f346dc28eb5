// The debug dump's files on a device whose storage may fail: a dump appears
// under its name only once written whole, the index only ever gains whole
// lines, and a failure that repeats every frame logs its reason (the path and
// the system's error text) once, and again only when the reason changes.
#pragma once

#include <cstddef>

// Writes size bytes as fileName: first to a hidden temporary file beside it,
// renamed to fileName once whole, so that a failure leaves no file that looks
// like a dump. An earlier file of that name is replaced. Logs its failure;
// false on failure.
bool WriteDumpFile(const char* fileName, const void* bytes, std::size_t size);

// Appends line (newline included) to the index file, whole or not at all:
// the file is locked against other writers meanwhile, a write cut short is
// undone by cutting the file back to where it ended, and an index found
// ending in a cut line (its cut-back refused, or a crash) gets that line
// ended first. Logs its failure; false on failure.
bool AppendDumpIndexLine(const char* indexPath, const char* line, std::size_t length);
