#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// The report-card communication of a class for one period.
class TBulletinClasseCommunication : public TBaseObject
{
public:
    int Periode = 0;
    QString Communication;
};

// The report-card communications of one class and sub-class of a site for a
// school year (BULLETIN_SOUSCLASSE), one row a period, found again by the five
// key columns. Every change of an item goes through Add, which sets that key.
class TBulletinClasseCommunications : public TDistributorMultiKey
{
public:
    TBulletinClasseCommunications(int annee, const QString &implantation, const QString &classeCode,
                                  const QString &sousClasse);

    const int Annee;
    const QString Implantation;
    const QString ClasseCode;
    const QString SousClasse;

    TBulletinClasseCommunication *GetItem(int index) const
    {
        return static_cast<TBulletinClasseCommunication *>(Items[index]);
    }
    TBulletinClasseCommunication *FindByPeriode(int periode) const;
    TBulletinClasseCommunication *Add(TBulletinClasseCommunication *item);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // A new communication still empty is no text yet: it is not written.
    bool SaveItem(TBaseObject *item, bool keepIds) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    void SetKey(TBulletinClasseCommunication *item) const;
};
