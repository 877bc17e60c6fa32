#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

// The employability visa: thirteen criteria in three families, each graded
// on the scale "", "I", "F", "S", "B", "E" (codes 0 to 5, 0 not evaluated).

constexpr int kNbCriteresVisa = 13;
constexpr int kNbFamillesVisa = 3;

struct TCritereVisa
{
    int Numero;           // 1 to 13, its place in every list
    const char *Colonne;  // stem of the columns, followed by _ELEVE, _EMPLOYEUR or _PROF
    QString Libelle;      // in the grids
    QString LibelleCourt; // in the charts
    int Famille;          // 0 ETHIQUE, 1 SOCIABILITE, 2 RESSOURCES PERSONNELLES
};

const std::array<TCritereVisa, kNbCriteresVisa> &CriteresVisa();
// "ETHIQUE", "SOCIABILITE", "RESSOURCES PERSONNELLES".
QString LibelleFamilleVisa(int famille);
// The criteria numbers of a family, in order.
QList<int> CriteresFamilleVisa(int famille);

// The scale's six entries, "" first.
const QStringList &EchelleVisa();
// The letter of a code; "" for 0 and for a code outside the scale.
QString LettreVisa(int code);
// The code of a letter, case ignored; "" gives 0, any other text -1.
int CodeVisa(const QString &lettre);
// The school's code of one criterion from the teachers' codes: the mean of
// the codes that are not 0, rounded half up; 0 when none is.
int MoyenneVisa(const QList<int> &codes);

class TEleve;
class TVisaEvaluationEleve;

// One teacher's evaluation of a sheet (VISA_EVALUATION_PROF).
class TVisaEvaluationProf : public TBaseObject
{
public:
    int PROF_ID = 0;
    int NUMERO_EVALUTION = 0;
    std::array<int, kNbCriteresVisa> Codes{}; // criteria 1 to 13
    int Code(int critere) const { return Codes.at(critere - 1); }
    void SetCode(int critere, int code) { Codes.at(critere - 1) = code; }
};

// The teachers' rows of one sheet. The rows of a pupil's sheets are read
// together by the sheets' list; the query opens at the first save, under
// the identifier the sheet then has.
class TVisaEvaluationsProf : public TDistributor
{
public:
    explicit TVisaEvaluationsProf(TVisaEvaluationEleve *fiche);

    TVisaEvaluationEleve *const Fiche; // not owned

    TVisaEvaluationProf *GetItem(int index) const { return static_cast<TVisaEvaluationProf *>(Items[index]); }
    TVisaEvaluationProf *Add(TVisaEvaluationProf *ligne)
    {
        return static_cast<TVisaEvaluationProf *>(TDistributor::Add(ligne));
    }
    TVisaEvaluationProf *FindByNumeroProf(int numero, int profId) const;
    bool Save() override;

protected:
    friend class TVisaEvaluationsEleve;
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // A teacher writes his own rows without the change right.
    std::optional<TDroitEcriture> DroitEcriture() const override;
};

// One sheet of a pupil, year and evaluation number (VISA_EVALUATION_ELEVE).
class TVisaEvaluationEleve : public TBaseObject
{
public:
    TVisaEvaluationEleve();
    ~TVisaEvaluationEleve() override;
    TVisaEvaluationEleve(const TVisaEvaluationEleve &) = delete;
    TVisaEvaluationEleve &operator=(const TVisaEvaluationEleve &) = delete;

    int NUMERO_EVALUTION = 0;
    TDateTime DATE_EVALUTATION;
    int STAGE_ID = 0;    // 0: none
    int STAGE_5E_ID = 0; // 0: none
    QString COMMENTAIRE;
    std::array<int, kNbCriteresVisa> CodesEleve{};
    std::array<int, kNbCriteresVisa> CodesEmployeur{};

    int CodeEleve(int critere) const { return CodesEleve.at(critere - 1); }
    int CodeEmployeur(int critere) const { return CodesEmployeur.at(critere - 1); }
    // The teachers' rows; a sheet made in memory gets its list at its first save.
    TVisaEvaluationsProf *GetProfs() const { return m_profs.get(); }
    // The school's code of a criterion (1 to 13): MoyenneVisa of the teachers' codes.
    int GetMoyenneProfs(int critere) const;

private:
    friend class TVisaEvaluationsEleve;
    std::unique_ptr<TVisaEvaluationsProf> m_profs;
};

// The sheets of one pupil and school year, in the server's order.
class TVisaEvaluationsEleve : public TDistributor
{
public:
    TVisaEvaluationsEleve(int eleveId, int anneeScolaire);

    const int EleveId;
    const int AnneeScolaire;

    TVisaEvaluationEleve *GetItem(int index) const
    {
        return static_cast<TVisaEvaluationEleve *>(Items[index]);
    }
    TVisaEvaluationEleve *FindByNumero(int numero) const;
    TVisaEvaluationEleve *Add(TVisaEvaluationEleve *fiche)
    {
        return static_cast<TVisaEvaluationEleve *>(TDistributor::Add(fiche));
    }
    // The sheet of that number, made and stored when missing (dated
    // `date`), so that a teacher's row has a sheet to belong to: a teacher
    // (profId > 0) may create the empty sheet without the change right.
    TVisaEvaluationEleve *FicheOuCree(int numero, TDateTime date, int profId = 0);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    int m_professeurCreation = 0;
};

// Forgets the pupil's sheets: the next GetVisaEvaluations reads them again.
void RelitVisaEvaluations(TEleve &eleve);
