#pragma once

// The [index] group of the settings ("quarrow.ini"):
//   enabled=0     every document goes to the office (on by default: unchanged documents
//                 are answered from the index)
//   max_mb=N      the cap of recorded text, in MB (default 300; 0: no cap)
//   folder=PATH   where the index file lives (default: the user's cache folder)

#include "index/indexstore.h"

#include <QString>

namespace quarrow::platform {
class ProgramSettings;
}

#include <memory>

namespace quarrow::index {

struct IndexConfig {
    bool enabled = true;
    StoreSettings store;
};

IndexConfig readIndexConfig(const platform::ProgramSettings& settings);

// The configured store, or nothing when it is turned off or cannot be had (a warning
// says why; the run goes on without it).
std::shared_ptr<IndexStore> openConfiguredIndex(const IndexConfig& config);

} // namespace quarrow::index
