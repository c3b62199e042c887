// libFuzzer target: the input-script reader (--input-script) on arbitrary
// text. It must refuse with a message that says where, or accept; whatever
// it accepts must play to its end (or for a bounded number of frames)
// without crashing, and every finger it puts down must come up again or be
// taken away by the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/input/input.h"
#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = pb::InputScript::parse(text, &error, "fuzz");
    if (!script) {
        if (error.rfind("fuzz: line ", 0) != 0) std::abort();  // a refusal says where
        return 0;
    }
    pb::ScriptedInput input;
    pb::RawInput raw;
    // A "wait" may be years long: play a few thousand frames at most.
    for (int frame = 0; frame < 4000 && !script->finished(); ++frame) {
        script->beforeFrame(input);
        input.poll(raw);
    }
    input.cancelAll();
    input.poll(raw);
    input.poll(raw);
    if (!raw.down.empty()) std::abort();
    return 0;
}
