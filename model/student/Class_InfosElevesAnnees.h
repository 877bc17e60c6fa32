#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A pupil's notes of one school year (learning plan texts by period).
class TInfoEleveAnnee : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    QString INDICATEUR_P1;
    QString INDICATEUR_P2;
    QString INDICATEUR_P3;
    QString PROJET_ATTENTE_P1;
    QString PROJET_ATTENTE_P2;
    QString PROJET_ATTENTE_P3;
    QString DIFFICULTES_P1;
    QString DIFFICULTES_P2;
    QString DIFFICULTES_P3;
};

// The rows of INFO_ELEVE_ANNEE of one school year, one per pupil. The other
// columns of the table (publication and reminder dates) are written by their
// own setters and left untouched here.
class TInfosElevesAnnees : public TMasterDetail
{
public:
    explicit TInfosElevesAnnees(int anneeScolaire) : m_annee(anneeScolaire) { Load(); }
    TInfoEleveAnnee *GetItem(int index) const { return static_cast<TInfoEleveAnnee *>(Items[index]); }
    int AnneeScolaire() const { return m_annee; }

    // Adds a new record or marks a held one as changed.
    void AddInfo(TInfoEleveAnnee *info);
    TInfoEleveAnnee *FindByEleve(int eleveId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_annee;
};
