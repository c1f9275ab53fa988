#pragma once

#include <string>

// Warnings on likely mistakes that do not stop a run, and the notes that say
// what a failed run did. A warning is one line on standard error; the run, its
// exit status and its picture are the same as without it.
namespace umain {

// Warns of parameters beyond the last one the program reads, naming the first
// of them: count is how many there are, lastUsed the name of the last one read.
void WarnExtraParameters(int count, const std::string& first, const char* lastUsed);

// Warns of a Show Trees text that is none of Y, y, N and n: only Y and y draw
// trees, so "yes" or "1" draws none.
void WarnShowTrees(const std::string& showTrees);

// Warns of an output name that ends in the suffix of another kind of picture
// (.jpg, .webp, ...): such a file gets a BMP.
void WarnPictureSuffix(const std::string& outputPath);

// True when the Show Trees text names a file: should the map turn out to be
// missing, the first two parameters were most likely given the other way
// round. The map's path is never looked up here: the run's judging of it
// says whether it is missing. Y, y, N and n are never looked up either.
bool ShowTreesNamesAFile(const std::string& showTrees);

// The note after the map-missing message of a run whose Show Trees text names
// a file (ShowTreesNamesAFile).
void NoteSwappedParameters(const std::string& showTrees);

// Records that the run removed an old picture at path before it read the map.
void RecordOldPictureRemoved(const std::string& path);

// Called once the run has ended: when it failed and had removed an old
// picture, a note says so, naming it.
void NoteWhatTheRunLeft(bool failed);

// The note of a coordinate parameter that is not an integer: what the
// parameter takes, and for a whole number that is too large, the range.
std::string CoordinateNote(const std::string& text, int index, const char* name);

}  // namespace umain
