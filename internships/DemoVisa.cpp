/*
 * Creates sample evaluation sheets for up to three pupils. It picks the pupils by the level and
 * type of their class, finds the internship of the year for each, then writes two numbered sheets,
 * each with a row for up to two teachers. A sheet is saved before its teacher rows, which hang on
 * that sheet's own list. The codes come from modular formulas rather than random numbers.
 */
#include "internships/DemoVisa.h"

#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "internships/VisaEvaluations.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {

void DemoVisaSauve(TDistributor &d)
{
    if (!d.Save())
        throw Exception(QStringLiteral("Le visa pour l'emploi de démonstration n'a pas pu être enregistré."));
}

// The pupils of the year's eligible classes among those given, in the order
// given; the fifth- and sixth-year pupils when the school has none.
QList<int> DemoVisaEleves(int annee, const QList<int> &eleveIds)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // One class per pupil: a later row for the same pupil replaces the earlier one.
    QHash<int, QString> classes;
    for (; !q.Eof(); q.Next())
        classes.insert(q.Fields(0).AsInteger(), q.Fields(1).AsString().trimmed());
    // Level and type are worked out once per class code and kept, since pupils share classes.
    QHash<QString, std::pair<int, int>> niveaux;
    auto niveauType = [&niveaux](const QString &code) {
        if (!niveaux.contains(code))
            niveaux.insert(code, {GetNiveauClasse(code), GetTypeEnseignementClasse(code)});
        return niveaux.value(code);
    };
    QList<int> eligibles, troisiemeDegre;
    for (int id : eleveIds) {
        if (!classes.contains(id) || eligibles.contains(id) || troisiemeDegre.contains(id))
            continue;
        const auto [niveau, type] = niveauType(classes.value(id));
        // A level 7 pupil of type 1 enters neither list: eligibility wants type 2, 3 or 5, and the
        // fallback takes levels 5 and 6.
        if (niveau > 4 && (type == 2 || type == 3 || type == 5))
            eligibles << id;
        else if (niveau == 5 || niveau == 6)
            troisiemeDegre << id;
    }
    // The fallback list is used whole or not at all. A single eligible pupil gives a list of one,
    // not one topped up to three.
    return (eligibles.isEmpty() ? troisiemeDegre : eligibles).mid(0, 3);
}

QList<int> DemoVisaProfesseurs()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PROFESSEUR_ID FROM PROFESSEUR ORDER BY PROFESSEUR_ID"));
    q.Open();
    QList<int> ids;
    for (; !q.Eof() && ids.size() < 2; q.Next())
        ids << q.Fields(0).AsInteger();
    return ids;
}

// MIN gives NULL when the pupil has no internship that year, and the sheet then carries 0.
int DemoVisaStage(int eleveId, int annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT MIN(STAGE_ID) FROM STAGE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    return q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
}

} // namespace

void BuildDemoVisa(int anneeScolaire, const QList<int> &eleveIds)
{
    TSaveTransaction transaction;
    const QList<int> profs = DemoVisaProfesseurs();
    const QList<int> eleves = DemoVisaEleves(anneeScolaire, eleveIds);
    for (int e = 0; e < eleves.size(); ++e) {
        TVisaEvaluationsEleve fiches(eleves[e], anneeScolaire);
        if (fiches.Count() > 0)
            continue;
        const int stage = DemoVisaStage(eleves[e], anneeScolaire);
        for (int numero = 1; numero <= 2; ++numero) {
            auto *f = new TVisaEvaluationEleve;
            f->NUMERO_EVALUTION = numero;
            // Sheet 1 is dated 1 November and sheet 2 is dated 1 February of the next calendar
            // year.
            f->DATE_EVALUTATION = TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(3 * numero));
            f->STAGE_ID = stage;
            f->COMMENTAIRE = numero == 1 ? QStringLiteral("Bon départ, à confirmer en entreprise.")
                                         : QStringLiteral("Progrès nets en autonomie.");
            // Codes 2 to 5, the second sheet a step above the first.
            for (int k = 1; k <= kNbCriteresVisa; ++k) {
                // Criteria count from 1, the arrays from 0. For the first pupil and criterion 1,
                // sheet 1 gives 2 + 2 % 4 = 4 and sheet 2 gives 2 + 3 % 4 = 5.
                f->CodesEleve.at(k - 1) = 2 + (k + e + numero) % 4;
                f->CodesEmployeur.at(k - 1) = 2 + (k * 2 + e + numero) % 4;
            }
            fiches.Add(f);
            DemoVisaSauve(fiches);
            for (int p = 0; p < profs.size(); ++p) {
                auto *ligne = new TVisaEvaluationProf;
                ligne->PROF_ID = profs[p];
                ligne->NUMERO_EVALUTION = numero;
                // Teachers' codes run from 1 to 5. First teacher, first pupil, sheet 1, criterion
                // 1: 1 + 2 % 5 = 3.
                for (int k = 1; k <= kNbCriteresVisa; ++k)
                    ligne->SetCode(k, 1 + (k + p + e + numero) % 5);
                f->GetProfs()->Add(ligne);
            }
            DemoVisaSauve(*f->GetProfs());
        }
    }
    transaction.Commit();
}
