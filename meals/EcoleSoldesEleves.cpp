// The pupils' meal and fee balances for the list reports (codes 133, 134):
// both balances of the year in one pass each, never a query per pupil.

#include "core/TBaseClasse.h"
#include "core/base/CurrencyFormat.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/DonneesRapport.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/SoldesFrais.h"
#include "meals/SoldesRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TMemTable.h"

#include <QHash>
#include <QSet>

namespace {

constexpr int kCodeListeSoldeRepas = 133;
constexpr int kCodeListeSoldeFrais = 134;

// The cell receives text rather than a number, and rounding happens here, at the last step, so the
// balances themselves keep their full precision.
QVariant SoldesElevesMontant(Currency montant)
{
    return QVariant(RoundToCentHalfEven(montant).ToSqlText());
}

} // namespace

// Column names come from the school's document codes. A code that is not found gives an empty
// name, which the other overload takes as a column the report does not have.
void TEcole::AjouteSoldesEleves(TMemTable &donnees, bool avecSortis)
{
    TCodesDocuments *codes = GetCodesDocuments();
    AjouteSoldesEleves(donnees, avecSortis, [codes](int numero) {
        const TCodeDocument *code = codes->FindById(numero);
        return code ? code->NomCode : QString();
    });
}

// Selects the pupils first, then loads balances only for the columns present, and finally writes
// one row per pupil. The meal balances travel through each pupil's SoldeRepasCache, the fee
// balances through a local table keyed by pupil.
void TEcole::AjouteSoldesEleves(TMemTable &donnees, bool avecSortis,
                                const std::function<QString(int)> &nomChamp)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "select ELEVES.ELEVE_ID from ETUDES join ELEVES on ELEVES.ELEVE_ID = ETUDES.ELEVE_ID"));
    q.SQL().Add(QStringLiteral(" join CLASSE on CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE"));
    q.SQL().Add(QStringLiteral(" where ETUDES.ANNEE_SCOLAIRE = :iAnnee"));
    if (!avecSortis) {
        // In a past year an exit date equal to a closing date still counts as enrolled to the end.
        // For AnneeScolaire 2023, exits on 31 or 15 August 2024 are kept, while one on 12 March
        // 2024 is left out.
        if (!AnneePassee) {
            q.SQL().Add(QStringLiteral(" and ETUDES.DATE_SORTIE is null"));
        } else {
            // The exit dates the year's closing writes, today's and its older form.
            q.SQL().Add(QStringLiteral(" and (ETUDES.DATE_SORTIE is null or ETUDES.DATE_SORTIE = :dFin31 "
                                       "or ETUDES.DATE_SORTIE = :dFin15)"));
            q.ParamByName(QStringLiteral("dFin31"))
                .SetAsDateTime(TDateTime::EncodeDate(AnneeScolaire + 1, 8, 31));
            q.ParamByName(QStringLiteral("dFin15"))
                .SetAsDateTime(TDateTime::EncodeDate(AnneeScolaire + 1, 8, 15));
        }
    }
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();

    const QString champRepas = nomChamp(kCodeListeSoldeRepas);
    const QString champFrais = nomChamp(kCodeListeSoldeFrais);
    // -1 marks a column to skip; with both missing, the table is left untouched.
    const int colRepas = champRepas.isEmpty() ? -1 : donnees.FieldIndex(champRepas);
    const int colFrais = champFrais.isEmpty() ? -1 : donnees.FieldIndex(champFrais);
    if (colRepas < 0 && colFrais < 0)
        return;

    // The report's rows by pupil, found once.
    donnees.Post();
    // If a pupil has several rows, the first one is kept and is the only one filled.
    QHash<int, int> lignes;
    for (int r = 0; r < donnees.RecordCount(); ++r) {
        const int id = donnees.Value(r, QStringLiteral("ELEVE_ID")).toInt();
        if (!lignes.contains(id))
            lignes.insert(id, r);
    }

    QList<TEleve *> eleves;
    // A pupil with two enrolments in the year comes back twice from the query; this set keeps the
    // first.
    QSet<int> vus;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        TEleve *eleve = GetEleveById(id);
        if (eleve && lignes.contains(id) && !vus.contains(id)) {
            vus.insert(id);
            eleves << eleve;
        }
    }
    if (eleves.isEmpty())
        return;

    if (colRepas >= 0) {
        // The pass sets only the pupils with meals or payments: the others
        // owe nothing.
        for (TEleve *eleve : eleves)
            eleve->SoldeRepasCache = Currency();
        ChargeSoldesRepas();
    }
    QHash<int, TCompteFrais> comptes;
    if (colFrais >= 0)
        comptes = ComptesFrais(TCollectionsFrais::Of(*this));

    for (TEleve *eleve : eleves) {
        donnees.SetRecNo(lignes.value(eleve->ELEVE_ID));
        donnees.Edit();
        if (colRepas >= 0)
            donnees.SetValue(colRepas, SoldesElevesMontant(eleve->SoldeRepasCache));
        // A pupil without an entry in the fee accounts gets the Solde of a default-built account.
        if (colFrais >= 0)
            donnees.SetValue(colFrais, SoldesElevesMontant(comptes.value(eleve->ELEVE_ID).Solde));
    }
}

// The registered function keeps no state: the school and the table arrive with each call.
void InstallSoldesRapport()
{
    SetRemplisseurSoldesRapport(
        [](TEcole &ecole, TMemTable &donnees, bool avecSortis, const std::function<QString(int)> &nomChamp) {
            ecole.AjouteSoldesEleves(donnees, avecSortis, nomChamp);
        });
}
