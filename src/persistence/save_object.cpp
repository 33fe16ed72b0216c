/*
 * Builds new save objects by running the after-read steps on defaults, and passes JSON writing and
 * reading to the shared record helpers.
 */
#include "persistence/save_object.h"

namespace pw {

SaveObject SaveObject::CreateNew() {
    SaveObject saveObject;
    RunAfterRead(saveObject);
    return saveObject;
}

std::string WriteJson(const SaveObject& saveObject) {
    return WriteJsonText(saveObject);
}

JsonReadResult<SaveObject> ReadSaveObject(const std::string& text) {
    auto result = ReadJsonText<SaveObject>(text);
    if (!result) {
        result.error = "The save object cannot be read: " + result.error;
    }
    return result;
}

}  // namespace pw
