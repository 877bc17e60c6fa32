#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// One sanction type (TYPE_SANCTION).
class TTypeSanctionDetail : public TBaseObject
{
public:
    int TypeSanctionId = 0;
    QString Libelle;
    QString Famille;
};

// The school's sanction types for lookups by label and identifier; read-only.
class TTypeSanctions : public TDistributor
{
public:
    TTypeSanctions();

    TTypeSanctionDetail *GetItem(int index) const
    {
        return static_cast<TTypeSanctionDetail *>(Items.at(index));
    }
    TTypeSanctionDetail *FindById(int id) const;
    // By label, trimmed and without regard to case; empty / 0 when none.
    QString GetFamille(const QString &libelle) const;
    int GetIdByLibelle(const QString &libelle) const;

protected:
    void WriteItem(int) override {}
    void LoadItems() override;
    void SetSQL() override;

private:
    const TTypeSanctionDetail *ParLibelle(const QString &libelle) const;
};
