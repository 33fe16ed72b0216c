#pragma once

#include <optional>
#include <string>

#include "persistence/threaded_job.h"

namespace pw {

// Writes one local file in the background: plain UTF-8 text, or, with a pass phrase, the
// compressed and encrypted save file format. The file is replaced crash-safely; a failed write
// is logged and abandoned.
class EncryptSaveJob : public ThreadedJob {
  public:
    std::string fullFilePath;
    std::string fileContent;
    std::optional<std::string> cypherKey;

    void ThreadFunction() override;
};

}  // namespace pw
