#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

// Raised when a holiday falls outside its school year.
class ECongeInvalid : public Exception
{
public:
    using Exception::Exception;
};

enum : int {
    kCongeTousNiveaux = 0,
    kCongeFondamental = 1,
    kCongeSecondaire = 2,
};

class TConge : public TBaseObject
{
public:
    TDateTime DATE_DEBUT;
    TDateTime DATE_FIN; // 0 for a single day
    QString LIBELLE;
    int TYPE_ENSEIGNEMENT_CONCERNE = kCongeTousNiveaux;
    bool FLG_REPAS = false;
    // Entered from the meal settings: a day without meals, not without school.
    bool AJOUT_MODULE_REPAS = false;
};

// The holidays of one school year, and the classes that have courses on
// Wednesday afternoon.
class TConges : public TDistributor
{
public:
    explicit TConges(int year);

    int AnneeScolaire;
    TDateTime DebutAnnee;
    TDateTime FinAnnee;

    TConge *GetItem(int index) const { return static_cast<TConge *>(Items[index]); }
    TConge *Add(TConge *holiday);
    // ECongeInvalid unless the first day lies in the year and the last one
    // (0 for a single day) not after it; DATE_FIN is not held to DATE_DEBUT.
    void VerifieDansAnnee(TDateTime debut, TDateTime fin) const;
    void Delete(TConge *holiday) { TDistributor::Delete(holiday); }
    // The holidays in the order of their first day; nullptr out of range.
    TConge *GetCongeParOrdre(int index) const;

    bool IsHorsAnnee(TDateTime date) const;
    // Any holiday, meal-settings entries included (meals).
    bool IsJourConge(TDateTime date) const;
    // Outside the year, or a school holiday (attendance).
    bool IsJourNonScolaire(TDateTime date) const;
    // level 1 for a primary-school class, 0 otherwise; no test of the year's bounds.
    bool IsJourCongeNiveau(int level, TDateTime date) const;
    bool IsCoursMercrediPM(const QString &site, const QString &classCode, const QString &subClass);

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    bool Covers(const TConge *holiday, TDateTime day) const;
    std::unique_ptr<QStringList> m_mercrediPM;
};
