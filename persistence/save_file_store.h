#pragma once
// Where a building's save file lives and how it is written and read so that
// no crash, power cut or full disk ever costs a child the arrangement: the
// new record goes to a temporary file in the same folder, is flushed to disk
// and renamed over the old one, and the previous good file is kept beside it
// as NAME.dat.prev. A file that cannot be read is logged, kept aside as
// NAME.dat.bad and never restored from; reading then falls back to .prev.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/my_level_data.h"

namespace pb::SaveFileStore {

// A scene name made into a file name that stays inside the data folder: path
// separators, control characters and ".." are replaced by '_', an empty name
// becomes "_", and a very long one is cut (file names have a length limit).
std::string safeFileName(std::string_view sceneName);
// The save file of a scene: the data folder joined with safeFileName + ".dat".
std::string pathFor(std::string_view sceneName);
// The files kept beside a save file.
std::string previousPathOf(const std::string& path);   // NAME.dat.prev
std::string badPathOf(const std::string& path);        // NAME.dat.bad
std::string temporaryPathOf(const std::string& path);  // NAME.dat.tmp

// Whether there is anything to restore from: the file or its previous copy.
bool exists(const std::string& path);

// Writes the bytes atomically (see above). False when they could not be
// written; the old file is then untouched. The reason is logged the first
// time a save of this path fails (and again only after one has worked), so a
// full disk does not fill the log every 30 seconds.
bool write(const std::string& path, const std::vector<uint8_t>& bytes);
// The same write on the store's own thread, so the flush to the disk never
// holds up a frame: for the saves made while a child plays. A newer record of
// a file replaces one still waiting. A failure is logged (as by write) by the
// next call of this store on the main thread.
void writeInBackground(const std::string& path, std::vector<uint8_t> bytes);
// Waits until every background write is on the disk; false when any made
// since the last flush failed.
// Every read, write and exists() waits the same way first.
bool flush();

// What makes a readable record unusable for the scene that reads it ("" when
// it fits), e.g. arrays shorter than the scene's lists.
using Fit = std::function<std::string(const MyLevelData&)>;

struct ReadOutcome {
    std::optional<MyLevelData> data;
    // The file the record came from (the save file or its previous copy).
    std::string from;
};
// The record of the save file, else of its previous copy. A file that the
// codec refuses or that does not `fit` is logged with the reason and moved
// aside (the save file to NAME.dat.bad, the previous copy to
// NAME.dat.prev.bad); nothing is returned from it.
ReadOutcome read(const std::string& path, const Fit& fit = {});

}  // namespace pb::SaveFileStore
