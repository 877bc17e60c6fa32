#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TEcole;
class TEleve;
class TQuery;

// One entry of the company-pathway grid (EVALUATION_PVE_OBG): an indicator
// rated for an orientation, a grid option and a year of study.
class TEvaluationPVEGrille : public TBaseObject
{
public:
    QString TYPE_ETUDE;  // "P", "TQ" or "ALT45"
    QString NUM_OPTION;  // the grid's option code
    int ANNEE_ETUDE = 0; // 456: the years 4, 5 and 6 together
    int INDICATEUR_ID = 0;
};

// The school's company-pathway grid. An orientation, option and indicator
// occur once, whatever the year of study (the table's unique index says so
// too, for two workstations adding at once).
class TEvaluationsPVEGrilles : public TDistributor
{
public:
    TEvaluationsPVEGrilles();

    TEvaluationPVEGrille *GetItem(int index) const
    {
        return static_cast<TEvaluationPVEGrille *>(Items[index]);
    }
    // Takes the entry over; a repeated one is freed and nullptr returned.
    TEvaluationPVEGrille *Add(TEvaluationPVEGrille *entree);
    // The entries of that orientation and option, compared exactly, in
    // collection order. Clears the list.
    void GetListe(const QString &typeEtude, const QString &option,
                  QList<TEvaluationPVEGrille *> &liste) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// A criterion of a learning unit (UAA_CRITERE).
class TUUACritere : public TBaseObject
{
public:
    int LISTE_UAA_ID = 0;
    int NUMERO = 0;
    QString LIBELLE;
};

class TUUAsCriteres : public TDistributor
{
public:
    TUUAsCriteres();
    TUUACritere *GetItem(int index) const { return static_cast<TUUACritere *>(Items[index]); }
    TUUACritere *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// An indicator of a criterion (INDICATEUR); the school's own have no number.
class TUUAIndicateur : public TBaseObject
{
public:
    int UAA_CRITERE_ID = 0;
    QString NUMERO;
    QString LIBELLE;
    bool FLG_CUSTOM = false;
};

class TUUAsIndicateurs : public TDistributor
{
public:
    TUUAsIndicateurs();
    TUUAIndicateur *GetItem(int index) const { return static_cast<TUUAIndicateur *>(Items[index]); }
    TUUAIndicateur *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// One learning unit (UAA) of a training option (LISTE_UAA).
class TDetailUAA : public TBaseObject
{
public:
    QString TYPE_ETUDE; // "P", "TQ" or "ALT45"
    QString NUM_OPTION; // "0001": the general option and its criteria
    QString LIBELLE;    // the option's label
    int NUM_UUA = 0;
    QString PROFIL_FORMATION;
    int ANNEE_VALIDATION = 0; // its digits are the years of study: 56 for 5 and 6
    QString LIBELLE_UQ;
    QString ABREVIATION_UQ;
    bool FLG_INTERNE = false; // entered by the school
    // Read only.
    int ANNEE_DEPART = 0;
    QString LIBELLE_UAA;
    QString LIBELLE_UAA_2;
    QString CODE_CEPU;
    QString NOM_CQ; // "//" or blank: no certificate

    QString GetLibelleUAA() const { return LIBELLE_UAA + LIBELLE_UAA_2; }
    // The year of study's digit is among ANNEE_VALIDATION's.
    bool EstValideeEn(int annee) const;
};

// A sorted text list: case-insensitive order, an equal text kept once with
// the first object given for it.
using TListeTextesUAA = QList<QPair<QString, TDetailUAA *>>;

// The options' learning units with their criteria (when asked at creation)
// and their indicators (on first use). The selections take the class's
// teaching type t (2 professional, 3 qualifying technical, 5 alternating), its
// class code c, the year of study a and the school year y.
class TListeUAA : public TDistributor
{
public:
    explicit TListeUAA(bool avecCriteres = true);
    ~TListeUAA() override;
    TListeUAA(const TListeUAA &) = delete;
    TListeUAA &operator=(const TListeUAA &) = delete;

    TDetailUAA *GetItem(int index) const { return static_cast<TDetailUAA *>(Items[index]); }
    TDetailUAA *Add(TDetailUAA *unite) { return static_cast<TDetailUAA *>(TDistributor::Add(unite)); }
    void Delete(TDetailUAA *unite) { TDistributor::Delete(unite); }
    TDetailUAA *FindById(int id) const;

    // A pupil has a non-empty result for the unit; false for null.
    bool IsUtilisee(const TDetailUAA *unite) const;
    QString GetLibelleOption(const QString &option) const;

    // The options offered to a class: option labels with their first unit,
    // sorted. Returns the count.
    int FillListeByTypeEtude(int typeEnseignement, const QString &codeClasse, bool sansInternes,
                             TListeTextesUAA &liste) const;
    // The certificates (NOM_CQ) of an option for a class, sorted.
    int ListeProfils(const QString &option, int typeEnseignement, int annee, int anneeScolaire,
                     const QString &codeClasse, QStringList &liste) const;
    // The units of an option for a class: NUM_UUA and the unit, list order.
    int ListeNumerosUAA(int typeEnseignement, int annee, int anneeScolaire, const QString &codeClasse,
                        const QString &option, TListeTextesUAA &liste) const;
    // The units of an option for a pupil (anneeCefa 0 outside alternating
    // education): LIBELLE and the unit, list order.
    int ListeUAAsOption(const QString &option, int annee, int anneeCefa, int anneeScolaire,
                        TListeTextesUAA &liste) const;

    // Null when the list was created without them.
    TUUAsCriteres *GetCriteres() const { return m_criteres.get(); }
    int GetCriteres(const TDetailUAA *unite, QList<TUUACritere *> &liste) const;
    // The criteria of the first unit of the general option "0001".
    int GetCriteresGeneraux(QList<TUUACritere *> &liste) const;
    TUUAsIndicateurs *GetIndicateurs();
    int GetIndicateursCritere(const TUUACritere *critere, QList<TUUAIndicateur *> &liste);
    bool ExisteIndicateur(const TUUACritere *critere, const QString &libelle);
    // The school's own indicator (a new one when null), added and saved
    // unless the criterion has one of that label already.
    void AjouteIndicateur(const TUUACritere *critere, const QString &libelle, TUUAIndicateur *indicateur);

    // The orientation rule: TYPE_ETUDE against t and c.
    static bool PasseOrientation(const QString &typeEtude, int typeEnseignement, const QString &codeClasse);
    // The year table of option "4131".
    static bool Regle4131(const TDetailUAA &unite, int annee, int anneeScolaire);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The school's own units: the report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    std::unique_ptr<TUUAsCriteres> m_criteres;
    std::unique_ptr<TUUAsIndicateurs> m_indicateurs;
};

// A pupil's result in a learning unit (ELEVE_UAA).
class TEleveUAA : public TBaseObject
{
public:
    static constexpr int kLongueurResultat = 10;

    TDetailUAA *Unite = nullptr; // null when the stored unit is not listed
    int LISTE_UAA_ID = 0;        // written when there is no unit
    int ANNEE_VALIDATION = 0;    // the year of study, 1 to 7
    int PERIODE = 0;             // 1 to 3
    QString RESULTAT;            // "V" validated, "NV" not validated
    int ANNEE_SCOLAIRE = 0;      // the school year it was entered in
    bool FLG_ANNEE_COMPLEMENTAIRE = false;
};

// Every unit result of a pupil, whatever the school year, over the school's
// unit list. The staff enters them in the report card: the change right and
// the report cards' module.
class TEleveUAAs : public TDistributor
{
public:
    TEleveUAAs(int eleveId, TListeUAA *listeUAA);

    const int EleveId;
    TListeUAA *const ListeUAA;

    TEleveUAA *GetItem(int index) const { return static_cast<TEleveUAA *>(Items[index]); }
    TEleveUAA *Add(TEleveUAA *resultat) { return static_cast<TEleveUAA *>(TDistributor::Add(resultat)); }
    TEleveUAA *Find(const TDetailUAA *unite, int anneeValidation, int periode, bool complementaire) const;
    bool HasResultat(int anneeValidation, bool complementaire) const;
    // "V" when a period validated the unit, else "NV" when one did not, else
    // empty.
    QString GetResultat(const TDetailUAA *unite, int anneeValidation, bool complementaire) const;
    // The units evaluated, one line each ending in CR LF: a unit of a
    // qualification unit gives that qualification unit's label once, another
    // unit "UAA " + number + " " + profile + " : " + its label.
    QString ListeUAAsTexte(bool avecProfil) const;

    // The results of several pupils read in one statement and left in each
    // pupil's slot as TEleve::GetUAAs would, but read only: a window that
    // writes them releases them first.
    static void Precharge(const QList<TEleve *> &eleves);

protected:
    struct TPrecharge
    {
    };
    TEleveUAAs(TPrecharge, int eleveId, TListeUAA *listeUAA);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    void AjouteLigne(TQuery &q);
};

// A pupil's company-pathway rating of one indicator and period
// (EVALUATION_PVE_ELEVE): the pupil's, the school's and the company's.
class TEvaluationPVEEleve : public TBaseObject
{
public:
    static constexpr int kLongueurResultat = 10;

    int ELEVE_ID = 0;
    QString TYPE_ETUDE;
    QString NUM_OPTION;
    int ANNEE_SCOLAIRE = 0;
    int PERIODE = 0; // 1 to 3
    int INDICATEUR_ID = 0;
    QString RESULTAT_ELEVE; // "1" below, "2" as expected, "3" beyond
    QString RESULTAT_ECOLE;
    QString RESULTAT_ENTREPRISE;
    // Set with each rating's change, so the platform merges them one by one;
    // 0 never set, stored as the zero date.
    TDateTime DATE_MODIF_ELEVE;
    TDateTime DATE_MODIF_ECOLE;
    TDateTime DATE_MODIF_ENTREPRISE;
};

// A pupil's company-pathway ratings of every school year: report-card data
// the staff enters.
class TEvaluationsPVEEleve : public TDistributor
{
public:
    explicit TEvaluationsPVEEleve(int eleveId);

    const int EleveId;

    TEvaluationPVEEleve *GetItem(int index) const { return static_cast<TEvaluationPVEEleve *>(Items[index]); }
    TEvaluationPVEEleve *Add(TEvaluationPVEEleve *evaluation)
    {
        return static_cast<TEvaluationPVEEleve *>(TDistributor::Add(evaluation));
    }
    TEvaluationPVEEleve *Find(const QString &typeEtude, const QString &option, int indicateurId, int periode,
                              int anneeScolaire) const;

protected:
    struct TTousModifies
    {
        TDateTime depuis;
    };
    explicit TEvaluationsPVEEleve(TTousModifies tous);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    bool m_tous = false; // every pupil's rows changed since m_depuis
    TDateTime m_depuis;
};

// Every pupil's ratings with a rating changed on or after the day of the last
// company-pathway synchronisation (SYNCH_PVE): the rows of that day are sent
// again. Read only.
class TAllEvaluationsPVEEleveByDateModif : public TEvaluationsPVEEleve
{
public:
    TAllEvaluationsPVEEleveByDateModif();
    // The rows changed on or after that day, whatever its time.
    explicit TAllEvaluationsPVEEleveByDateModif(TDateTime depuis);
};

// A pupil's company-pathway jury result of a school year
// (EVALUATION_PVE_RESULTAT).
class TResultatPVE : public TBaseObject
{
public:
    static constexpr int kLongueurSujet = 255;

    int ELEVE_ID = 0;
    QString NUMERO_OBG;
    int TYPE_RESULTAT_PROD_ECRIT = 0; // 1 below, 2 as expected, 3 beyond, 0 not given
    int TYPE_RESULTAT_PROD_ORALE = 0;
    QString SUJET_EVALUATION;
    QString COMMENTAIRE_JURY;
};

// The jury results of one school year, every pupil.
class TResultatsPVE : public TDistributor
{
public:
    explicit TResultatsPVE(int anneeScolaire);

    const int AnneeScolaire;

    TResultatPVE *GetItem(int index) const { return static_cast<TResultatPVE *>(Items[index]); }
    TResultatPVE *Add(TResultatPVE *resultat)
    {
        return static_cast<TResultatPVE *>(TDistributor::Add(resultat));
    }
    TResultatPVE *FindByEleve(int eleveId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// What the company-pathway upload sends of the school's lists, copied on the
// user's thread: the upload's thread reads this copy, never the live lists,
// which the windows change meanwhile.
struct TIndicateurPVECopie
{
    int INDICATEUR_ID = 0;
    int UAA_CRITERE_ID = 0;
    QString NUMERO;
    QString LIBELLE;
    bool FLG_CUSTOM = false;
    friend bool operator==(const TIndicateurPVECopie &, const TIndicateurPVECopie &) = default;
};

struct TGrillePVECopie
{
    int EVALUATION_PVE_OBG_ID = 0;
    QString TYPE_ETUDE;
    QString NUM_OPTION;
    int ANNEE_ETUDE = 0;
    int INDICATEUR_ID = 0;
    // A class of the year studying it (TEcole::GetClasseGrillePVE); empty
    // codes when none.
    bool ClasseTrouvee = false;
    QString CLASSE_CODE;
    QString GRILLE_CODE;
    friend bool operator==(const TGrillePVECopie &, const TGrillePVECopie &) = default;
};

struct TInstantanePVE
{
    QList<TIndicateurPVECopie> Indicateurs;
    QList<TGrillePVECopie> Grille;
};

// On the user's thread.
TInstantanePVE InstantanePVE(TEcole &ecole);
