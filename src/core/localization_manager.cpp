/*
 * Switches both the C++ and the C library locale to the classic one.
 */
#include "core/localization_manager.h"

#include <clocale>
#include <locale>

namespace pw {

void LocalizationManager::UseInvariantCulture() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

}  // namespace pw
