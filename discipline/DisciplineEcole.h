#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The school year's discipline questions of the head's validation and of the
// teachers' recapitulation. Every query empties its lists first.
class TDisciplineGlobale
{
public:
    // The year's first and last day bound the queries; the fixed windows of
    // the year stand in when they are 0. An archived year reads the archive.
    TDisciplineGlobale(int annee, TDateTime premierJour = TDateTime(), TDateTime dernierJour = TDateTime(),
                       bool archive = false);
    // Pupils with a fact reported by the teacher, 1 September to 30 June.
    void GetElevesProfesseur(int profId, QStringList &liste);
    // Pupils with a reported fact the head has not validated.
    void GetElevesNonValides(QStringList &liste);
    // Per pupil, the facts since the last sanction of this year (all the
    // year's facts for a pupil never sanctioned), most first.
    void GetFaitsDepuisSanction(QStringList &eleves, QStringList &nombres);
    // The pupils awaiting validation with those counts, "-" when none.
    void GetElevesAValider(QStringList &eleves, QStringList &nombres);
    // Pupils with a validated fact that came from the platform; their number.
    int GetElevesValidesLMV(QStringList &liste);

private:
    void Lit(const QString &sql, const QList<std::pair<QString, TDateTime>> &dates, QStringList &col1,
             QStringList *col2);
    QString Table() const;
    TDateTime Debut(int moisFixe, int jourFixe) const;
    TDateTime Fin(int moisFixe, int jourFixe) const;
    int m_annee;
    TDateTime m_premier;
    TDateTime m_dernier;
    bool m_archive;
};

// One planned day of a sanction of the period.
class TDisciplineEleve : public TBaseObject
{
public:
    QStringList Faits; // the fact's identifier
    TDateTime DateSanction;
    TDateTime HeureDebut;
    TDateTime HeureFin;
    QString TypeSanction;
    QString NomProfesseur;
    TDateTime DateCourrier;
    int NbSeances = 0;
    int RangSeance = 0; // from 1, among every day of the fact
    bool Agravation = false;
    bool Realise = false;
};

// The planned days of the sanctions between two days, with each day's place
// among all the days of its fact; read-only.
class TDisciplineEcole2 : public TDistributor
{
public:
    TDisciplineEcole2(bool avecRealisees, TDateTime debut, TDateTime fin, bool archive);
    TDisciplineEleve *GetItem(int index) const { return static_cast<TDisciplineEleve *>(Items.at(index)); }
    // The day's position (from 1) among the fact's days, the number of days
    // in `nombre`; the number when the day is not one of them.
    int GetRangSeance(int fait, TDateTime date, int &nombre) const;

protected:
    void WriteItem(int) override {}
    void LoadItems() override;
    void SetSQL() override;

private:
    QString Table() const;
    QString Conditions() const;
    bool m_avecRealisees;
    TDateTime m_debut;
    TDateTime m_fin;
    bool m_archive;
    QHash<int, QList<TDateTime>> m_seances;
};

class TExclusion : public TBaseObject
{
public:
    int EleveId = 0;
    int FaitId = 0;
    bool Termine = false;
};

// The definitive exclusions of a school year.
class TExclusions : public TDistributor
{
public:
    explicit TExclusions(int annee);
    TExclusion *GetItem(int index) const { return static_cast<TExclusion *>(Items.at(index)); }
    TExclusion *Add(TExclusion *e) { return static_cast<TExclusion *>(TDistributor::Add(e)); }

protected:
    void WriteItem(int index) override;
    void LoadItems() override;
    void SetSQL() override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    int m_annee;
};
