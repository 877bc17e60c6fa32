#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class TEleve;

class TEmployeurs;
class TResponsablesEmployeurs;
class TSecteursActivitesEntreprise;

// A contact person of an employer (RESP_EMPLOYEURS): representative or tutor.
class TResponsableEmployeur : public TBaseObject
{
public:
    QString NOM, PRENOM, FONCTION, TUTEUR, TELEPHONE, FAX, GSM, MAIL;
};

// An activity sector of the reference list (SECTEUR_ACTIVITE).
class TSecteurActivite : public TBaseObject
{
public:
    QString LIBELLE;
    QString COMMISSION_PARITAIRE; // numbers separated by ";"

    // Whether one of the joint-committee numbers, each trimmed, is `numero`
    // (case ignored).
    bool HasCommissionParitaire(const QString &numero) const;
};

// A link of an employer to a sector; its Id is the sector's.
class TSecteurActiviteEntreprise : public TBaseObject
{
public:
    const TSecteurActivite *Secteur = nullptr;
};

// An internship employer or place of work (EMPLOYEURS).
class TEmployeur : public TBaseObject
{
public:
    TEmployeur();
    ~TEmployeur() override;

    QString NOM, RAISON_SOCIALE, RUE, NUMERO, BOITE, CODE_POSTAL, LOCALITE, PAYS, TELEPHONE, FAX, GSM, NOTES,
        COMMISION_PARIT, TVA, COMPTE_BANCAIRE;
    int NOMBRE_SALARIE = 0;
    QString CODE_NACE, ONSS, NOM_ASSURANCE, NUM_POLICE, MAIL, NUM_UNIT_ENTREPRISE;
    QString HOR_LUN_DEB, HOR_LUN_FIN, HOR_MAR_DEB, HOR_MAR_FIN, HOR_MER_DEB, HOR_MER_FIN, HOR_JEU_DEB,
        HOR_JEU_FIN, HOR_VEN_DEB, HOR_VEN_FIN, HOR_SAM_DEB, HOR_SAM_FIN, HOR_DIM_DEB, HOR_DIM_FIN;
    int PARENT_ID = 0; // head office of a branch or place of work
    bool FLG_TEMPORAIRE = false;

    // Set only by loading: an employer made in memory has none.
    const TEmployeurs *Employeurs = nullptr;

    bool IsNew() const { return Id == -1; }
    // Read on first call, then kept with the employer.
    TResponsablesEmployeurs *GetResponsables();
    bool HasResponsables() const { return m_responsables != nullptr; }
    TSecteursActivitesEntreprise *GetSecteurs();
    TResponsableEmployeur *FindResponsableByNom(const QString &nom);
    bool HasSecteur(const TSecteurActivite *secteur);
    const TSecteurActivite *FindSecteurById(int id);
    QString GetAdresseRue() const;
    // Distinct pupils whose internship here (as employer, not as place of
    // work) ends today or later; counted on every call. 0 for an unsaved
    // employer, without a query.
    int GetNbStagiaires() const;
    int GetNbStagiaires(TDateTime aujourdhui) const;

    // The text columns with their fields, in the table's order.
    static const QList<std::pair<const char *, QString TEmployeur::*>> &ColonnesTexte();

private:
    std::unique_ptr<TResponsablesEmployeurs> m_responsables;
    std::unique_ptr<TSecteursActivitesEntreprise> m_secteurs;
};

// The sector reference list.
class TSecteursActivites : public TDistributor
{
public:
    TSecteursActivites();
    TSecteurActivite *GetItem(int index) const { return static_cast<TSecteurActivite *>(Items[index]); }
    TSecteurActivite *FindById(int id) const;
    // The sector kept, or nullptr (and the sector destroyed) when its label
    // is blank or another sector bears it.
    TSecteurActivite *Add(std::unique_ptr<TSecteurActivite> secteur);
    void Delete(TSecteurActivite *secteur) { TDistributor::Delete(secteur); }
    void FindByCommissionParitaire(const QString &numero, QList<TSecteurActivite *> &liste) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }
};

// Result lists of the searches: (text, item), sorted on the text without
// regard to case, a text already present not added again.
using TListeEmployeurs = QList<QPair<QString, TEmployeur *>>;
using TListeSecteurs = QList<QPair<QString, TSecteurActivite *>>;

// The employers, by name, with the sector reference list.
class TEmployeurs : public TDistributor
{
public:
    TEmployeurs();
    ~TEmployeurs() override;
    TEmployeur *GetItem(int index) const { return static_cast<TEmployeur *>(Items[index]); }
    TEmployeur *FindById(int id) const;
    // The first employer of that name, case and surrounding blanks ignored.
    TEmployeur *FindByNom(const QString &nom) const;
    TSecteursActivites *GetSecteursActivites() const { return m_secteurs.get(); }
    // The employer kept, or nullptr (and the employer destroyed) when its
    // name is blank. Two employers may bear the same name.
    TEmployeur *Add(std::unique_ptr<TEmployeur> employeur);
    // Marks an employer of the collection modified; nullptr when not held.
    TEmployeur *Modifie(TEmployeur *employeur);
    // Marks the employer deleted; the next Save removes its row with its
    // contacts and sector links, in one transaction.
    void Delete(TEmployeur *employeur);
    bool Save() override;

    // Whether an internship names the employer as employer / as place of
    // work; false without a query for an unsaved employer.
    bool HasStages(const TEmployeur *employeur) const;
    bool HasStagesAsLieu(const TEmployeur *employeur) const;

    // Places of work and branches: the employers whose PARENT_ID is the
    // employer's (temporary places included), by name.
    QList<TEmployeur *> GetLieux(const TEmployeur *employeur) const;
    // Possible head offices: not a branch and not temporary, by name.
    QList<TEmployeur *> GetSiegesSociaux() const;

    // Sorted lists (see TListeEmployeurs); `employeurs` null: every employer.
    void GetLocalites(QStringList &liste) const;
    void GetLocalitesOf(const TListeEmployeurs *employeurs, QStringList &liste) const;
    void GetSecteursOf(const TListeEmployeurs *employeurs, TListeSecteurs &liste) const;
    // Cleared, then every employer whose name holds the text, case and
    // accents ignored on both sides.
    void SearchByNom(const QString &texte, TListeEmployeurs &liste) const;
    // Nothing when `localites` is empty; otherwise the candidates (every
    // employer when `candidats` is null or empty, the list then cleared
    // first) whose LOCALITE is one of them exactly.
    void FilterByLocalites(const QStringList &localites, const TListeEmployeurs *candidats,
                           TListeEmployeurs &liste) const;
    // Nothing when `secteurs` is empty; otherwise adds (not clearing) the
    // candidates, or every employer, linked to one of the sectors.
    void FilterBySecteurs(const QList<const TSecteurActivite *> &secteurs, const TListeEmployeurs *candidats,
                          TListeEmployeurs &liste);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // Contacts of a new employer are written once it has its identifier.
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }

private:
    std::unique_ptr<TSecteursActivites> m_secteurs;
};

// The contact persons of one employer, by name.
class TResponsablesEmployeurs : public TDistributor
{
public:
    explicit TResponsablesEmployeurs(TEmployeur *employeur);
    TResponsableEmployeur *GetItem(int index) const { return static_cast<TResponsableEmployeur *>(Items[index]); }
    TResponsableEmployeur *FindById(int id) const;
    // The contact kept, or nullptr (and the contact destroyed) when its name
    // is blank or another contact bears it (case and surrounding blanks
    // ignored).
    TResponsableEmployeur *Add(std::unique_ptr<TResponsableEmployeur> responsable);
    // Marks a contact of the collection modified; nullptr when not held or
    // when its new name is blank or taken.
    TResponsableEmployeur *Modifie(TResponsableEmployeur *responsable);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }

private:
    bool NomAdmis(const TResponsableEmployeur *responsable) const;
    TEmployeur *m_employeur;
};

// The sectors of one employer; rows of a sector gone from the reference list
// are left out.
class TSecteursActivitesEntreprise : public TMasterDetail
{
public:
    explicit TSecteursActivitesEntreprise(TEmployeur *employeur);
    TSecteurActiviteEntreprise *GetItem(int index) const
    {
        return static_cast<TSecteurActiviteEntreprise *>(Items[index]);
    }
    // The link kept, or nullptr (and the link destroyed) when it has no
    // sector or the employer is already linked to it.
    TSecteurActiviteEntreprise *Add(std::unique_ptr<TSecteurActiviteEntreprise> lien);
    void RemoveSecteur(const TSecteurActivite *secteur);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }

private:
    TEmployeur *m_employeur;
};

// One internship of a pupil (STAGE).
class TStage : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int ANNEE_SCOLAIRE = 0;
    int EMPLOYEUR_ID = 0;
    TDateTime DATE_DEBUT;
    TDateTime DATE_FIN;
    int DUREE = 0;           // months
    int PERIODE_ESSAI_M = 0; // months
    double SALAIRE_MENSUEL = 0;
    TDateTime PREMIER_PAIEMENT;
    TDateTime DATE_SIGNATURE;
    int DOCS_ID = 0;
    int NB_HEURE_ENTREPRISE = 0;
    int NB_HEURE_FORMATION = 0;
    int PROF_ID = 0;
    int LIEU_ID = 0; // an employer row; 0: at the employer
    TDateTime DATE_RUPTURE; // 0: not broken off
    QString COMMENTAIRE_RUPTURE;
    // Items of the employers the list was read with.
    TEmployeur *Employeur = nullptr;
    TResponsableEmployeur *Representant = nullptr;
    TResponsableEmployeur *Tuteur = nullptr;
    const TSecteurActivite *Secteur = nullptr;

    // "dd/mm/yyyy"; empty when the internship was not broken off.
    QString GetDateRuptureTexte() const;
    bool IsRompu() const { return DATE_RUPTURE.Value() > 0; }
    void SetRupture(const QString &commentaire, TDateTime date);
};

// A pupil's internships of every school year, latest start first. A row
// whose employer is not among the employers is left out.
class TStages : public TDistributor
{
public:
    // `employeurs` resolves each row's employer, contacts and sector (the
    // school year's, or one the list keeps alive through `garde`); new rows
    // are written with `anneeScolaire`.
    TStages(int eleveId, int anneeScolaire, TEmployeurs *employeurs, std::shared_ptr<TEmployeurs> garde = {});

    const int EleveId;
    const int AnneeScolaire;

    TStage *GetItem(int index) const { return static_cast<TStage *>(Items[index]); }
    TStage *FindById(int id) const;
    TEmployeurs *Employeurs() const { return m_employeurs; }
    // TDistributor::Add / Delete on the pupil's internships.
    TStage *Add(TStage *stage) { return static_cast<TStage *>(TDistributor::Add(stage)); }
    void Delete(TStage *stage) { TDistributor::Delete(stage); }

    // The internships of several pupils read in one statement and left in
    // each pupil's slot as TEleve::GetStages would, but read only: a window
    // that writes internships releases them first (TEleve::ReleaseStages).
    static void Precharge(const QList<TEleve *> &eleves);

protected:
    struct TPrecharge
    {
    };
    TStages(TPrecharge, int eleveId, std::shared_ptr<TEmployeurs> employeurs);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }

private:
    // Appends the current row of `q` when its employer is known.
    void AjouteLigne(TQuery &q);
    TEmployeurs *m_employeurs;
    std::shared_ptr<TEmployeurs> m_garde;
};

// The internship's document values: the 58 "[Placeholder]=value" lines of
// the internship placeholders, every one set (a single space when empty).
// `employeurs` finds the place of work; `aujourdhui` decides whether the
// pupil is adult and which interns are still running.
QStringList FillMergeValues(TStage &stage, TEleve &eleve, const TEmployeurs &employeurs, TDateTime aujourdhui);
