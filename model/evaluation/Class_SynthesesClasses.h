#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

// The class council's synthesis of a class and sub-class at one council.
class TSyntheseClasse : public TBaseObject
{
public:
    QString CodeClasse;
    QString SousClasse;
    TDateTime DateConseil;
    QString Synthese;
};

// The class syntheses of one school year (SYNTHESE_CLASSE). Written from the
// class council window by teachers: no right asked.
class TSynthesesClasses : public TDistributor
{
public:
    explicit TSynthesesClasses(int annee);

    const int Annee;

    TSyntheseClasse *GetItem(int index) const { return static_cast<TSyntheseClasse *>(Items[index]); }
    TSyntheseClasse *Add(TSyntheseClasse *item);
    // The first synthesis of the codes (exact) at that date and time; nil when none.
    TSyntheseClasse *Find(const QString &codeClasse, const QString &sousClasse, TDateTime dateConseil) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
