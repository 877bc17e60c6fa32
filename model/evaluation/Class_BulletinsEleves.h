#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TClasseBulletin;
class TEcole;
class TEleve;
class TMatiere;
class TMatieresClasse;
class TModeleBulletin;
class TModeleBulletinPeriode;

// What follows the messages of a grid without report-card model: the window
// that assigns the models, so that a school meeting the wall knows where to go.
QString AideAttributionModeles();

// A pupil without report card of his definition.
class ENoBulletinEleve : public Exception
{
public:
    using Exception::Exception;
};

// A new report card could not be made.
class EGenerateBulletinError : public Exception
{
public:
    using Exception::Exception;
};

// One pupil's report card of a year and class definition (BULLETIN_ELEVE).
class TBulletinEleve : public TBaseObject
{
public:
    explicit TBulletinEleve(TEleve *eleve);
    ~TBulletinEleve() override;

    TEleve *Eleve;                             // not owned; null when not in the loaded year
    TClasseBulletin *ClasseBulletin = nullptr; // not owned
    TMatieresClasse *MatieresClasse = nullptr; // not owned
    int AnneeScolaire = 0;

    // Created on first use (reading the card's stored periods).
    TBulletinElevePeriodes *GetPeriodes();
    TModeleBulletin *GetModeleBulletin() const;

    // The periods and lines of a new card, from its definition; nothing is
    // saved. A card that has periods already only offers to bring its lines
    // up to date.
    void CreePeriodes();
    // Removes the lines of class subjects gone, adds the missing ones to
    // every period and saves, in one transaction.
    void MetAJourMatieres();

    TBulletinElevePeriode *GetPeriodeOuverte();
    TBulletinElevePeriode *GetPeriodeCourante();
    TBulletinElevePeriode *GetPeriodeSecondeSession();
    int GetDernierePeriodeRemplie();
    TBulletinElevePeriode *GetDernierePeriodeRemplieObjet();
    bool EstPeriodeFinale(TDateTime date);
    int ListeCotesManquantesAujourdhui(QList<TBulletinEleveMatiere *> &liste, QString &libelle);
    int ListeCotesManquantesPeriodeOuverte(QList<TBulletinEleveMatiere *> &liste, QString &libelle);
    // "NC" in every blank grade of that period, saved in one transaction.
    void AjouteNC(const TModeleBulletinPeriode *periodeModele);
    // The module results dated within that period become its grades ("NC"
    // or empty without any when `nc`), saved in one transaction.
    void ReporteModules(const TModeleBulletinPeriode *periodeModele, bool nc);
    void GetCote3Matiere(const TMatiere *matiere, const TBulletinElevePeriode *periode, QString &texte);
    bool HasCote2Type3();
    bool HasMatiereType8();
    bool HasMatiereType9();
    int ListeMatieresClasse(QList<QPair<QString, TMatiere *>> &liste);
    int ListeLignesType7(QList<TBulletinEleveMatiere *> &liste);
    // The period counts for the annual figures: not a retake (type 4) nor of
    // type 6, and not left out in school year 2020.
    bool PeriodeComptee(const TBulletinElevePeriode *periode) const;

    // Annual results over the lines of the first period (one per class
    // subject).
    float GetPourcentageAnnuel();
    bool IsEchecAnnuel();
    int GetNbEchecs();
    bool IsEchec70PourcentHeures();
    float GetPourcentageType(int typeMatiere);
    float GetPourcentageMatieres8(int mode);
    float GetPourcentageMatieres9(int mode);
    void GetLettreGlobale8(QString &texte);
    void GetLettreGlobale9(QString &texte);
    // The lines whose percentage lies strictly between the bounds.
    void ListeMatieresEntre(QList<TBulletinEleveMatiere *> &liste, float borneInf, float borneSup);

    // The server's time of the save in progress, read once per save.
    TDateTime DateSauvegarde();
    class TSauvegarde
    {
    public:
        explicit TSauvegarde(TBulletinEleve *bulletin);
        ~TSauvegarde();
        TSauvegarde(const TSauvegarde &) = delete;
        TSauvegarde &operator=(const TSauvegarde &) = delete;

    private:
        TBulletinEleve *m_bulletin;
    };

private:
    friend class TBulletinElevePeriodes;
    // A period holds data: a grade or a remark in a line (and for the 800
    // models the titular comment).
    bool PeriodeRemplie(TBulletinElevePeriode *periode, bool commentaire);
    TBulletinElevePeriode *PeriodeDuModele(int index);
    int ListeManquantes(TBulletinElevePeriode *periode, QList<TBulletinEleveMatiere *> &liste);

    std::unique_ptr<TBulletinElevePeriodes> m_periodes;
    int m_sauvegardes = 0;
    std::optional<TDateTime> m_dateSauvegarde;
};

// The report cards of a year and class definition.
class TBulletinsEleves : public TDistributor
{
public:
    TBulletinsEleves(int anneeScolaire, TEcole *ecole, TMatieresClasse *matieresClasse,
                     TClasseBulletin *classeBulletin);

    const int AnneeScolaire;
    TEcole *const Ecole;                   // not owned
    TMatieresClasse *const MatieresClasse; // not owned
    TClasseBulletin *const ClasseBulletin; // not owned

    // Null when the index is not below the count.
    TBulletinEleve *GetItem(int index) const;
    TBulletinEleve *Add(TBulletinEleve *bulletin);

    // The cards, their periods and lines, in one transaction.
    bool Save() override;

protected:
    struct TSansLecture
    {
    };
    TBulletinsEleves(int anneeScolaire, TEcole *ecole, TMatieresClasse *matieresClasse,
                     TClasseBulletin *classeBulletin, TSansLecture);
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    virtual TEleve *EleveDeLigne(int eleveId) const;
};

// Moves on at every report card this workstation creates, saved or not: what
// a reader kept of the year's cards is stale once it differs.
int GenerationCartesCreees();

// One pupil's report cards of his definition.
class TBulletinsElevesSingle : public TBulletinsEleves
{
public:
    TBulletinsElevesSingle(TEleve *eleve, TMatieresClasse *matieresClasse, TClasseBulletin *classeBulletin,
                           int anneeScolaire);

    TEleve *const Eleve; // not owned

    // Holds `lue`, a card of that pupil read with others.
    TBulletinsElevesSingle(TEleve *eleve, TMatieresClasse *matieresClasse, TClasseBulletin *classeBulletin,
                           int anneeScolaire, std::unique_ptr<TBulletinEleve> lue);

protected:
    void SetSQL() override;
    TEleve *EleveDeLigne(int eleveId) const override;
};

// Reads the current report cards of those pupils whose card is not read yet,
// a fixed number of statements for each school year and 256 pupils, and
// leaves each in the pupil's card slot as GetBulletin would; returns the
// pupils served. A pupil without card or definition is left to GetBulletin.
// With `seulePeriode`, the cards' lines of that period number only (the
// others are read at their first use).
QList<TEleve *> PrechargeBulletins(const QList<TEleve *> &eleves, int seulePeriode = -1);

// A walk over pupils that reads their cards ahead, a lot of PrechargeBulletins
// at a time: the walk releases each pupil's cards after use, so it holds one
// lot at most. The cards it read for the pupils the walk was not done with
// (it stopped early) are released with the reader.
class TCartesEnAvance
{
public:
    explicit TCartesEnAvance(QList<TEleve *> eleves, int seulePeriode = -1);
    ~TCartesEnAvance();
    TCartesEnAvance(const TCartesEnAvance &) = delete;
    TCartesEnAvance &operator=(const TCartesEnAvance &) = delete;

    // Before the pupil at `index` of the list is served.
    void Avant(qsizetype index);

    // The walk serving `eleve` now (the innermost), null when none does: a
    // filler that needs more than the current card asks it to read ahead.
    static TCartesEnAvance *Servant(const TEleve *eleve);
    // Once a lot, the cards of earlier school years of its pupils not served
    // yet (the one being served included): `annees` says of each which years
    // (bit 1 the year before, bit 2 two years before), and those years'
    // pupils' cards are read as PrechargeBulletins does. Returns the pupils
    // that asked any, in the walk's order; empty once done for the lot. What
    // the walk read for pupils it was not done with is released with it,
    // their earlier years' absences too.
    QList<TEleve *> LitAnterieures(const std::function<int(TEleve *)> &annees);
    // The earlier years' pupils whose cards LitAnterieures read for `eleve`.
    QList<TEleve *> Anterieures(const TEleve *eleve) const { return m_anterieures.value(eleve); }

private:
    QList<TEleve *> m_eleves;
    int m_seulePeriode;
    qsizetype m_courant = -1;
    qsizetype m_finLot = 0;
    QList<TEleve *> m_lot;
    qsizetype m_debutLot = 0;
    bool m_anterieuresLues = false;
    // By the walk's pupil, the earlier years' pupils whose cards it read.
    QHash<const TEleve *, QList<TEleve *>> m_anterieures;
    TCartesEnAvance *m_englobant = nullptr;
};
