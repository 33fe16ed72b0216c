#pragma once

#include <string>

#include "economy/currency.h"
#include "economy/currency_value.h"
#include "host/host_object.h"
#include "host/routine.h"
#include "host/widgets.h"

namespace pw {

// A counter of one currency. Coins count down toward the next level (the coins still needed),
// vouchers show the server wallet, others their amount; a coin change runs a short count.
class CurrencyDisplay : public Component {
  public:
    static constexpr double kCountSeconds = 0.5;

    Currency myCurrency = Currency::Coin;
    ComponentRef<Label> currencyText;
    bool includeSymbol = false;
    float size = 55;
    double oldValue = 0;
    double newValue = 0;

    // The text of `value` as this display writes it.
    std::string Format(double value) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    FrameRoutine StartUp();
    FrameRoutine Count();
    void OnCurrencyChanged(CurrencyValue value);
    void CoinUpdate(double amount);
    void ShowWallet();
    void Show(double value);

    RoutineId count_;
};

// The dollar amount with two decimals.
class DollarDisplay : public Component {
  public:
    ComponentRef<Label> dollarText;

    // A short shake of the label.
    void Bounce();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    FrameRoutine ShowWhenLoaded();
    FrameRoutine Shake();
    void OnCurrencyChanged(CurrencyValue value);

    RoutineId shake_;
};

}  // namespace pw
