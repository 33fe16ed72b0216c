/*
 * With a pass phrase set, the content goes through the save file codec first; whichever bytes
 * result then replace the target file in one atomic step, and a failure in either step ends in a
 * log line.
 */
#include "persistence/encrypt_save_job.h"

#include <string_view>

#include "host/log.h"
#include "persistence/atomic_file.h"
#include "persistence/save_file_codec.h"

namespace pw {

void EncryptSaveJob::ThreadFunction() {
    // Only the path and the reason are logged: never the content or the pass phrase.
    SaveFileEncodeResult encoded;
    // Only a view: it points into fileContent or, later, encoded.bytes, so encoded is declared
    // outside the if to stay alive until Replace returns.
    std::string_view bytes = fileContent;
    if (cypherKey) {
        encoded = SaveFileCodec::Encode(fileContent, *cypherKey);
        if (!encoded.ok()) {
            Log::Error("Could not write " + fullFilePath + ": " +
                       SaveFileStatusName(encoded.status));
            return;
        }
        bytes = std::string_view(reinterpret_cast<const char*>(encoded.bytes.data()),
                                 encoded.bytes.size());
    }
    std::string error;
    if (!AtomicFile::Replace(fullFilePath, bytes, &error)) {
        Log::Error("Could not write " + fullFilePath + ": " + error);
    }
}

}  // namespace pw
