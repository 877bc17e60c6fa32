#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// The meal service of one class code on one site.
class TClasse2 : public TBaseObject
{
public:
    QString CODE_CLASSE;
    QString IMPLANTATION;
    int NUM_SERVICE = 0; // 0: none
};

// The meal classes. New rows draw CLASSE_ID from the counter "CLASSE2"
// whether saved with Save or SaveKeepIds.
class TClasses2 : public TDistributor
{
public:
    TClasses2();

    TClasse2 *GetItem(int index) const { return static_cast<TClasse2 *>(Items[index]); }
    TClasse2 *Add(TClasse2 *row)
    {
        TDistributor::Add(row);
        return row;
    }
    // Trimmed values, letter case counts.
    TClasse2 *Find(const QString &classCode, const QString &site) const;
    // Rebuilds the items from the open query (the previous items are freed).
    void Reload();

protected:
    // The meal service of the classes, set in the meal-service window.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    bool SaveItem(TBaseObject *item, bool keepIds) override;
};
