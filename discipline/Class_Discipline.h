#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

class TTypeSanctions;
class TRegistreDiscipline;
class TFaitDiscipline;
class TSanction;
class THorairesSanction;
class TTableSanction;

class EFaitDisciplineHorsDate : public Exception
{
public:
    EFaitDisciplineHorsDate();
};

class ESanctionIncorrecte : public Exception
{
public:
    ESanctionIncorrecte();
};

class EFaitsCommisExist : public Exception
{
public:
    EFaitsCommisExist();
};

// One day on which a sanction is carried out (SANCTION_PLANIFICATION).
class THoraireSanction : public TBaseObject
{
public:
    TSanction *ParentSanction = nullptr;
    int ID() const { return Id; }
    TDateTime DateSanction;
    TDateTime HeureDebut;
    TDateTime HeureFin;
    int HeureCoursDebut = 0;
    int HeureCoursFin = 0;
    bool Realise = false;
    QString Controleur;
};

// A sanction's days, oldest first.
class THorairesSanction : public TDistributor
{
public:
    explicit THorairesSanction(TSanction *sanction);
    THoraireSanction *GetItem(int index) const { return static_cast<THoraireSanction *>(Items.at(index)); }
    THoraireSanction *Add(THoraireSanction *entry);
    THoraireSanction *Modify(THoraireSanction *entry) { return Add(entry); }
    void Delete(THoraireSanction *entry) { TDistributor::Delete(entry); }
    bool Save() override;

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;

private:
    void Trie();
    TSanction *m_sanction;
};

// A sanction of a fact (SANCTION_DISCIPLINE).
class TSanction : public TBaseObject
{
public:
    TSanction();
    ~TSanction() override;
    TSanction(const TSanction &) = delete;
    TSanction &operator=(const TSanction &) = delete;

    TFaitDiscipline *ParentFait = nullptr;
    TDateTime DateAncienne; // the earlier single date, read only
    TDateTime Heure;
    QString Libelle; // the sanction type's label
    QString Lieu;
    QString Travail;
    bool Realise = false;
    QString Controleur;
    TDateTime DateCourrier;
    int NiveauReport = 0; // postponements (AGRAV_LVL)
    QString Remarques;
    QString SanctionSupplement;

    THorairesSanction *GetHoraires();
    THoraireSanction *GetHoraire(int index) { return GetHoraires()->GetItem(index); }
    int GetTotalHorairePlanifie() { return GetHoraires()->Count(); }
    // The first day not carried out; the last one when all are; null when none.
    THoraireSanction *GetHoraireSanctionNext();
    TDateTime GetDateSanction();
    // Every day carried out (true with no day).
    bool GetIsRealise();
    QString GetFamilleSanction();
    int GetPositionHoraireSanction(THoraireSanction *entry);
    void IncrementeRepport() { ++NiveauReport; }
    void AddHoraireSanction(THoraireSanction *entry);
    void DeleteHoraireSanction(THoraireSanction *entry);
    // Closes every open day of an aggravated sanction.
    void ValideAgravation();
    bool HorairesCharges() const { return m_horaires != nullptr; }

private:
    std::unique_ptr<THorairesSanction> m_horaires;
};

// The sanctions of a fact, most postponed first.
class TTableSanction : public TDistributor
{
public:
    explicit TTableSanction(TFaitDiscipline *fait);
    TFaitDiscipline *ParentFait() const { return m_fait; }
    TSanction *GetItem(int index) const { return static_cast<TSanction *>(Items.at(index)); }
    TSanction *Add(TSanction *sanction);
    TSanction *Modify(TSanction *sanction) { return Add(sanction); }
    void Delete(TSanction *sanction) { TDistributor::Delete(sanction); }
    TSanction *FindSanction(const QString &libelle) const;
    // A deleted sanction takes its days with it.
    bool Save() override;

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    void AfterSaveItem(int index) override;

private:
    TFaitDiscipline *m_fait;
};

// A fact (FAIT_DISCIPLINE).
class TFaitDiscipline : public TBaseObject
{
public:
    TFaitDiscipline();
    ~TFaitDiscipline() override;
    TFaitDiscipline(const TFaitDiscipline &) = delete;
    TFaitDiscipline &operator=(const TFaitDiscipline &) = delete;

    TRegistreDiscipline *Registre = nullptr;
    int EleveID = 0;
    TDateTime DateFait;
    TDateTime DateEnvoi;
    TDateTime ValidProvi; // 0: not validated by the head
    TDateTime HeureFait;
    int HeureCours = 0;
    int ProfID = 0;
    // The earlier one-line columns stand in for a blank summary or detail.
    QString ResumeDefaut;
    QString DetailDefaut;
    QString NomProfesseur;
    QString Local;
    QString Document;
    QString AgraveSanction; // "1": made by aggravating a sanction
    QString NumDocument;
    QString TravailPropose;
    QString Cours;
    int NbAnnexes = 0;
    int TypeFait = 0;
    int TypeRapport = 0;
    QString FaitsCommis;
    QString SanctionProposee;
    QString DescSynthetique;
    QString Annexe;
    QString Temoins;
    QString TemoignagePersonnel;
    QString TemoignageEleve;
    QString CodeUser;
    int IdLmv = 0;
    bool SendLmv = false;
    int NiveauRetard = 0;
    int FaitParentID = 0;
    // The save draws the number of the kind in Document, inside its
    // transaction, once everything else passed.
    bool NumeroADonner = false;

    QString GetResume() const;
    void SetResume(const QString &v);
    QString GetDetail() const;
    void SetDetail(const QString &v);
    QString Resume() const { return m_resume; }
    QString Detail() const { return m_detail; }
    // The annex count as typed; false with the French warning in `message`,
    // the count unchanged.
    bool SetNombreAnnexes(const QString &texte, QString &message);

    QString GetTexteParent() const;
    // The fact's sanction, the one most postponed; null when none.
    TSanction *GetSanction();
    TTableSanction *GetSanctions();
    bool SanctionsChargees() const { return m_sanctions != nullptr; }
    int NbSanctions() { return GetSanctions()->Count(); }
    int GetTotalRepport();
    bool GetIsSanctionReporte();
    bool GetIsAgravation() const { return AgraveSanction == QLatin1String("1"); }
    TSanction *GetSanctionSuivante(int j);
    bool AddSanction(TSanction *sanction);
    void DeleteSanction(TSanction *sanction);
    void ReportSanction(THoraireSanction *entry, TDateTime date, TDateTime debut, TDateTime fin);
    THoraireSanction *RechercheHoraireByDate(TDateTime date);

private:
    friend class TRegistreDiscipline;
    QString m_resume;
    QString m_detail;
    std::unique_ptr<TTableSanction> m_sanctions;
};

// The facts of one pupil in one school year, newest first (equal days by
// time, a fact without time last, then by identifier).
class TRegistreDiscipline : public TDistributor
{
public:
    TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour, TTypeSanctions *types,
                        bool archive);

    int EleveID() const { return m_eleveId; }
    TTypeSanctions *TabTypeSanctions() const { return m_types; }
    bool Archive() const { return m_archive; }
    TDateTime PremierJour() const { return m_premier; }
    TDateTime DernierJour() const { return m_dernier; }
    TFaitDiscipline *GetItem(int index) const { return static_cast<TFaitDiscipline *>(Items.at(index)); }
    TFaitDiscipline *FindFaitById(int id) const;
    // Throws EFaitDisciplineHorsDate for a day outside the year.
    TFaitDiscipline *Add(TFaitDiscipline *fait);
    TFaitDiscipline *Modify(TFaitDiscipline *fait) { return Add(fait); }
    // Takes the fact out with its sanctions; its grouped facts lose their
    // parent. Written by the next save; a fact never saved is freed at once.
    void Delete(TFaitDiscipline *fait);
    TFaitDiscipline *FindFaitDiscipline(const QString &) const { return nullptr; }
    TFaitDiscipline *AgraveSanction(TFaitDiscipline *fait, TSanction *sanction, TDateTime date,
                                    const QString &resume);
    void RechercheSanctionNonValidee(QList<THoraireSanction *> &liste);
    bool IsFaitLMVIDExist(int id) const;
    int GetNiveauSanctionRetard() const;
    // The day of the n-th unjustified late period since `premierJour`; 0 when
    // there are fewer.
    static TDateTime GetJourRetardInjustifieAtteint(int eleveId, int n, TDateTime premierJour);
    bool IsFaitHaveEnfant(const TFaitDiscipline *fait) const;

    // Facts, sanctions, days and deletions in one transaction, after the
    // rights and the dates are checked and before the document numbers are
    // drawn. On failure nothing is written and the register is read again
    // (the facts held before are gone), unless the save ran inside a
    // caller's transaction, whose rollback gives the items back their
    // identifiers and states.
    bool Save() override;

protected:
    TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour, TTypeSanctions *types,
                        bool archive, bool charge);
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;
    QString Table() const;
    void Trie();
    void Relit();
    void VerifieDate(const TFaitDiscipline *fait) const;

    int m_eleveId;
    TDateTime m_premier;
    TDateTime m_dernier;
    TTypeSanctions *m_types;
    bool m_archive;
};

// The register over a chosen set of facts, whatever their day.
class TRegistreDisciplineReduit : public TRegistreDiscipline
{
public:
    TRegistreDisciplineReduit(int eleveId, TDateTime premierJour, TDateTime dernierJour,
                              TTypeSanctions *types, bool archive, const QStringList &faits);
    bool CoversSelection(const QStringList &faits) const;

protected:
    void SetSQL() override;

private:
    QList<int> m_faits;
};

// The sanction type labels and families, parallel, in label order.
class TTypeSanction
{
public:
    TTypeSanction();
    virtual ~TTypeSanction();
    void Charge();
    QStringList TabTypeSanction;
    QStringList TabTypeFamille;
};

// The sanction types as the school parameters edit them.
class TTypeSanctionEditeur : public TTypeSanction
{
public:
    // Adds (no old label) or renames a type. Refused (false) for an empty
    // label, a family other than "Retenue", "Renvoi", "Punition" or empty, or
    // a label another type holds (any case): `message` then says why when
    // the user must know. A rename changes the sanctions and proposals that
    // carry the old label in the same transaction.
    bool Enregistre(const QString &ancien, const QString &nouveau, const QString &famille, QString &message);
    // Refused when a recorded sanction or proposal carries the label.
    bool Supprime(const QString &libelle, QString &message);
};

// A category or kind of committed fact (FAITS_COMMIS).
class TFaitCommis : public TBaseObject
{
public:
    QString Libelle;
    int ParentId = 0; // 0: a category
    TFaitCommis *Parent = nullptr;
    bool Visible = true;
    bool IsCategorie() const { return ParentId == 0; }
};

class TListeFaitsCommis : public TDistributor
{
public:
    TListeFaitsCommis();
    TFaitCommis *GetItem(int index) const { return static_cast<TFaitCommis *>(Items.at(index)); }
    TFaitCommis *FindById(int id) const;
    TFaitCommis *FindByLibelle(const QString &libelle) const;
    // Throws EFaitsCommisExist when another item bears the label.
    TFaitCommis *Add(TFaitCommis *fait);
    void Delete(TFaitCommis *fait) { TDistributor::Delete(fait); }
    int CountEnfants(const TFaitCommis *fait) const;

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    std::optional<TDroitEcriture> DroitEcriture() const override;
};

// The kinds of discipline document, in table order.
class TDocDisciplineListe
{
public:
    TDocDisciplineListe();
    void GetLibelles(QStringList &liste) const;

private:
    QStringList m_libelles;
};

class TEcole;

// Sends the head's validation of a fact reported on the platform, or of the
// platform facts grouped under it. A fact the platform did not take keeps
// its local validation and is marked to send again (saved at once). True
// when every send was taken.
bool EnvoieValidationPlateforme(TEcole *ecole, TRegistreDiscipline &registre, TFaitDiscipline &fait);
