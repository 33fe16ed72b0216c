#pragma once

#include <cstdint>
#include <string>

#include "core/service_singleton.h"
#include "economy/currency.h"
#include "persistence/inventory_save.h"

namespace pw {

// The player's amount of every currency but vouchers, which live in the server wallet: they are
// read from there and never changed here. Integer currencies are read by adding 0.01 and
// truncating, so a stored 2.995 counts as 3.
class InventoryManager : public ServiceSingleton<InventoryManager> {
  public:
    bool isLoaded() const;
    // The save object's inventory record, or none until loaded.
    InventorySave* inventorySave() const;

    double GetAmount(Currency currency);
    std::int32_t GetCount(Currency currency);
    void AddAmount(Currency currency, double amount, const std::string& source);
    void AddCount(Currency currency, std::int32_t amount, const std::string& source);
    void SetCount(Currency currency, std::int32_t value);

  protected:
    void OnCreated() override;

  private:
    FrameRoutine Load();
    // The stored amount, adding an entry of 0 for a currency never held.
    double Stored(Currency currency);
    void Store(Currency currency, double amount);
    bool loaded_ = false;
};

}  // namespace pw
