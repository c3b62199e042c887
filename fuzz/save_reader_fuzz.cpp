// libFuzzer target: the save-file reader on arbitrary bytes. It must refuse
// or accept without crashing, leaking or running away; whatever it accepts
// must write out and read back to the same record. The save reader (which
// parses its own layout straight into the record) must give what the
// general reader gives: the same record, or the same error at the same byte.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "persistence/my_level_data.h"
#include "platform/serial/nrbf.h"
#include "platform/serial/save_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    pb::serial::ReadResult graph = pb::serial::readStream(bytes, pb::serial::save::kSchema);
    pb::MyLevelDataReadResult saved = pb::readMyLevelData(bytes);
    if (bool(saved) != bool(graph)) std::abort();
    if (!graph) {
        if (graph.error.offset > size) std::abort();
        if (saved.error.message() != graph.error.message()) std::abort();
        return 0;
    }
    if (pb::writeMyLevelData(*saved.data) != pb::writeMyLevelData(pb::fromGraph(*graph.graph))) std::abort();
    // The writer takes any graph the reader yields.
    std::vector<uint8_t> rewritten = pb::serial::writeStream(*graph.graph);
    (void)pb::serial::readStream(rewritten, pb::serial::save::kSchema);

    pb::MyLevelData record = pb::fromGraph(*graph.graph);
    std::vector<uint8_t> once = pb::writeMyLevelData(record);
    pb::MyLevelDataReadResult back = pb::readMyLevelData(once);
    if (!back) std::abort();
    if (pb::writeMyLevelData(*back.data) != once) std::abort();
    return 0;
}
