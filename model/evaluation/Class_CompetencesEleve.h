#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

// A student's result in one general competence of a subject for one period
// (COMPETENCE_ELEVE); DASPA pupils' periods are DASPA periods.
class TCompetenceEleve : public TBaseObject
{
public:
    static constexpr int kLongueurResultat = 10;

    // The row's own school year; 0 until written, which gives it the list's.
    int ANNEE_SCOLAIRE = 0;
    int MATIERE_ID = 0;
    int COMPETENCE_GENERALE_ID = 0;
    int PERIODE_NUM = 0;
    QString RESULTAT; // empty: not evaluated yet
};

// Every result of one student, whatever the year. Each row keeps its year;
// a new one takes the list's. Teachers give them: no right is asked.
class TCompetencesEleve : public TDistributor
{
public:
    TCompetencesEleve(int eleveId, int annee);

    // Where a result's values lie in a read of the table, and the result of
    // the read's current row.
    using TColonnes = std::array<int, 6>;
    static TColonnes Colonnes(TQuery &q);
    static TCompetenceEleve *LitResultat(TQuery &q, const TColonnes &colonnes);

    const int EleveId;
    const int Annee;

    TCompetenceEleve *GetItem(int index) const { return static_cast<TCompetenceEleve *>(Items[index]); }
    TCompetenceEleve *Add(TCompetenceEleve *competence);
    void Delete(TCompetenceEleve *competence);
    // The first result with those three values; null when none.
    TCompetenceEleve *Find(int matiereId, int competenceGeneraleId, int periodeNum) const;
    // The results of that subject and period in list order, into `liste`
    // (cleared first); returns their count.
    int ListeParMatierePeriode(int matiereId, int periodeNum, QList<TCompetenceEleve *> &liste) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// A numbered qualification evaluation of one student and school year
// (EVALUATION_QUALIFICATION): a unit or a certifying test.
class TEvaluationQualification : public TBaseObject
{
public:
    static constexpr int kLongueurCote = 20;

    int ELEVE_ID = 0;
    int ANNEE_SCOLAIRE = 0;
    int EVALUATION_NUM = 0;
    QString COTE;
    QString COTE_REMEDIATION;
    TDateTime DATE_OBTENTION; // 0: none, stored NULL
};

// The qualification evaluations of a student for one school year: report-card
// data the staff enters, the change right and the report cards' module.
class TEvaluationsQualifications : public TDistributor
{
public:
    TEvaluationsQualifications(int eleveId, int annee);

    const int EleveId;
    const int Annee;

    TEvaluationQualification *GetItem(int index) const
    {
        return static_cast<TEvaluationQualification *>(Items[index]);
    }
    // The evaluation takes the list's student and year, whatever it held.
    TEvaluationQualification *Add(TEvaluationQualification *evaluation);
    // The first evaluation of that number; null when none.
    TEvaluationQualification *FindByNum(int evaluationNum) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
