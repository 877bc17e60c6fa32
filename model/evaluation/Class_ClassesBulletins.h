#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

class TClasseBulletin;
class TEcole;
class TModeleBulletin;
class TModelesBulletins;

// A grid without report-card definition.
class ENoModeleBulletinAssigned : public Exception
{
public:
    using Exception::Exception;
};

// A class definition's own copy of a model period (BULLETIN_CLASSE_PERIODE);
// Id = PERIODENUM.
class TClasseBulletinPeriode : public TBaseObject
{
public:
    QString LIBELLE;
    float COTE_TOTAL = 0;
    float COTE_COMPOR = 0;
    TDateTime DATE_DEBUT;
    TDateTime DATE_FIN;
    int PERIODENUM = 0;
    std::uint8_t TYPE_COTE_COMPORT = 0;
    // Not stored: 2 (appreciations) for a period made from a model period of
    // type 7, 1 for another made one, 0 for a loaded one.
    std::uint8_t TypeCoteMatiere = 0;
};

class TClasseBulletinPeriodes : public TMasterDetail
{
public:
    // empty: a new definition's list, read from nothing until its save.
    TClasseBulletinPeriodes(TClasseBulletin *classeBulletin, bool vide);

    TClasseBulletin *const ClasseBulletin; // not owned

    TClasseBulletinPeriode *GetItem(int index) const
    {
        return static_cast<TClasseBulletinPeriode *>(Items[index]);
    }
    TClasseBulletinPeriode *FindByNum(int numero) const;
    TClasseBulletinPeriode *Ajoute(TClasseBulletinPeriode *periode);
    void Supprime(TClasseBulletinPeriode *periode);

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    int m_lectureDefinition = -1;
};

// The report-card definition of one class code and grid of a year
// (BULLETIN_CLASSE): its model and its periods.
class TClasseBulletin : public TBaseObject
{
public:
    TClasseBulletin();
    ~TClasseBulletin() override;

    QString CODEETUDE;
    QString CODEGRILLE;
    TModeleBulletin *Modele = nullptr; // not owned; null when MODELEID is no loaded model

    TClasseBulletinPeriodes *GetPeriodes();

private:
    friend class TClassesBulletins;
    std::unique_ptr<TClasseBulletinPeriodes> m_periodes;
};

// The report-card definitions of a school year over the school's models;
// one per year object (TEcole::GetClassesBulletins).
class TClassesBulletins : public TDistributor
{
public:
    // modeles may be null: the definitions then have no model.
    TClassesBulletins(int anneeScolaire, TModelesBulletins *modeles, TEcole *ecole = nullptr);

    const int AnneeScolaire;
    TModelesBulletins *const Modeles; // not owned
    TEcole *const Ecole;              // not owned; its grids cache definitions

    TClasseBulletin *GetItem(int index) const { return static_cast<TClasseBulletin *>(Items[index]); }
    // The class code compared exactly, the grid code without regard to case.
    TClasseBulletin *FindByEtudeGrille(const QString &classeCode, const QString &grilleCode) const;
    // A new, unsaved definition with a copy of the model's periods; null when
    // one of exactly these codes exists.
    TClasseBulletin *CreeDepuisModele(const QString &classeCode, const QString &grilleCode,
                                      TModeleBulletin *modele);
    // Copies the model's periods into the definition's periods of the same
    // position and number, and marks them.
    void ResynchroniseAvecModele(const QString &classeCode, const QString &grilleCode,
                                 TModeleBulletin *modele);
    // Deletes the definition with its periods and every pupil's card made
    // from it, in one transaction; saves at once.
    void SupprimeDefinition(TClasseBulletin *definition);
    TClasseBulletin *AjouteDefinition(TClasseBulletin *definition);
    TClasseBulletin *Modifie(TClasseBulletin *definition);
    // Each model used once, by its label, when that does not hold "modulaire".
    void ListeModelesNonModulaires(QList<QPair<QString, TModeleBulletin *>> &liste) const;

    bool UtiliseModeleSetA(const QString &classeCode, const QString &grilleCode) const;
    bool UtiliseModeleSetB(const QString &classeCode, const QString &grilleCode) const;
    bool UsesModele320(const QString &classeCode, const QString &grilleCode) const;
    bool UsesModele322(const QString &classeCode, const QString &grilleCode) const;
    bool UtiliseModeleCommun(const QString &classeCode, const QString &grilleCode) const;

    // The definitions and their periods, in one transaction.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    int ModeleDe(const QString &classeCode, const QString &grilleCode) const;
    TClasseBulletin *DerniereExacte(const QString &classeCode, const QString &grilleCode) const;
};
