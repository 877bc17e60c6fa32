#pragma once

// The orders overview's kitchen documents through the kiosk's own routines,
// without a kiosk window: the hook of meals/CommandeRepas.h filled here.

#include "meals/CommandeRepas.h"

#include <functional>
#include <memory>

class TCommandesJour;
class TEcole;

class TBorneCuisine : public TBorneCuisineRepas
{
public:
    // `ecole`: the year the overview works in (null: the program's current year).
    explicit TBorneCuisine(TEcole *ecole = nullptr);
    ~TBorneCuisine() override;

    void Prepare() override;
    void LoadDayOrders(int modele, int nbClassesService, int service, TDateTime jour) override;
    void PrintDayOrder() override;
    void PrintPreparationSheet(bool parTypeRepas) override;
    void PrintDayOrderTimes(int service, TDateTime jour) override;

    TCommandesJour *Jour() const { return m_jour.get(); }
    // What the last print said instead of printing (empty when it printed).
    const QString &Message() const { return m_message; }

private:
    TEcole *m_ecole;
    std::unique_ptr<TCommandesJour> m_jour;
    int m_service = 0;
    QString m_message;
};

// SetFabriqueBorneCuisine with TBorneCuisine over the main window's year.
void InstallBorneCuisine();
// The same over the year `ecole` gives (tests, a window of its own).
void InstallBorneCuisine(std::function<TEcole *()> ecole);
