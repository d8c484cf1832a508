// The level manifest, read from memory with every monster animation name
// handed on as the level's constructor does.
#include <sstream>
#include <string>

#include "sim/manifest.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    size_t names = 0;
    ManifestNames read = ReadManifest(in, [&](const std::string& name) { names += name.size(); });
    Keep(names + read.maps.size());
    return 0;
}
