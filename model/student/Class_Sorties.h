#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A kind of exit permission.
class TSortie : public TBaseObject
{
public:
    QString LIBELLE;
    QString CODE_SORTIE; // printed on the pupils' cards
    int TYPE_SORTIE = 0; // weekday covered: 2 Mon, 3 Tue, 6 Wed, 4 Thu, 5 Fri; 1 none
};

// The school's kinds of exit permission (table TYPE_SORTIE), by label.
class TLibSorties : public TDistributor
{
public:
    TLibSorties() { Load(); }
    TSortie *GetItem(int index) const { return static_cast<TSortie *>(Items[index]); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The kinds the record's exit tab offers: the change right, no module.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};

// One exit permission of a pupil: a kind of TYPE_SORTIE.
class TSortieEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int TYPE_SORTIE_ID = 0;
};

// A pupil's exit permissions (table SORTIE_ELEVE, counter "SORTIE_ELEVE"),
// at most one per kind. Changes stay in memory until Save, which writes the
// additions and removals together.
class TSortiesEleve : public TDistributor
{
public:
    explicit TSortiesEleve(int eleveId);
    TSortieEleve *GetItem(int index) const { return static_cast<TSortieEleve *>(Items[index]); }
    bool Contient(int typeSortieId) const;
    // Nothing when the kind is there already.
    void Ajoute(int typeSortieId);
    // Nothing when the kind is not there.
    void Retire(int typeSortieId);
    // The kinds' CODE_SORTIE joined by " - ", in the permissions' order;
    // "Sortie particulière" when there is none.
    QString GetCodesSortie() const;
    // The kinds' LIBELLE joined by " | "; "Sortie particulière" when none.
    QString GetLibellesSortie() const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // Tabs of the pupil record: the change right, no module.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }

private:
    QString Joint(const char *colonne, const QString &separateur) const;
    int m_eleveId;
};
