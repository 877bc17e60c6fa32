// The meal and fee balances of the list reports (codes 133 and 134),
// through the hook the meals install.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/base/CurrencyFormat.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/DonneesRapport.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ComptesFraisFixture.h"
#include "meals/MealsSchema.h"
#include "meals/SoldesRapport.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

// Handed to YearDb as a callback, because the reports draw on documents, meals and fees and their
// tables have to be declared for the test school.
void SchemaSoldesListes()
{
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterChildcareSchema();
    RegisterFeesSchema();
    RegisterMealsSchema();
}

class SoldesListes : public YearDb
{
protected:
    SoldesListes() : YearDb({60, 0, kYear}, &SchemaSoldesListes)
    {
        // Takes the first three pupils, in the school's order, who neither left nor changed class.
        // With fewer such pupils the list stays short, which the test asserts against before it
        // indexes.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && id != school.classChangerId && eleves.size() < 3)
                eleves << id;
        InstallSoldesRapport();
    }
    // The hook is set through a free function and so outlives this object; an empty one is put
    // back so that a later test does not run with the meals' filler.
    ~SoldesListes() override { SetRemplisseurSoldesRapport({}); }

    // The amount goes into the SQL unquoted, so it must be a plain number with a decimal point.
    // PERSONNEL_ID 0 makes it a pupil's row, and the caller keeps the ids distinct.
    static void PaieRepas(int id, int eleve, const char *montant, int annee = kYear)
    {
        ExecSql(
            QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                           "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (%1, %2, 0, %3, 0, "
                           "'2024-10-01 00:00:00', %4)")
                .arg(id)
                .arg(eleve)
                .arg(QLatin1String(montant))
                .arg(annee));
    }
    // The cost is a text so that it can carry a third decimal, as 3.505 does; a whole number of
    // cents could not.
    static void Mange(int id, int eleve, const char *cout)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, COUT, "
                    "PERSONNEL_ID, ANNEE_SCOLAIRE) VALUES (%1, '2024-10-03 00:00:00', 1, %2, %3, 0, %4)")
                    .arg(id)
                    .arg(eleve)
                    .arg(QLatin1String(cout))
                    .arg(kYear));
    }
    // The report's text of a code for the pupil; null when he has no row.
    static QString Solde(TDonneesRapport &d, int eleveId, int code)
    {
        const TMemTable &t = d.Table();
        for (int r = 0; r < t.RecordCount(); ++r)
            if (t.Value(r, QStringLiteral("ELEVE_ID")).toInt() == eleveId)
                return d.Texte(r, d.NomChampCode(code));
        return QString();
    }

    QList<int> eleves;
};

} // namespace

TEST_F(SoldesListes, EachPupilGetsHisMealAndFeeBalance)
{
    ASSERT_EQ(eleves.size(), 3);
    ComptesFraisFixture comptes;
    comptes.Ecrit(kYear, eleves[0], eleves[2]);
    PaieRepas(1, eleves[0], "20.00");
    PaieRepas(2, eleves[0], "99.00", kYear - 1); // another year's
    Mange(1, eleves[0], "3.505");
    Mange(2, eleves[1], "4.00");
    // Left on the last day of the year's August: listed in the past year
    // only; his balance comes with him.
    const int parti = AddPupil(QStringLiteral("Parti"), QStringLiteral("Août"));
    // The leaver takes the class, grid, sub-class and site of eleves[1], so his study row uses
    // codes the school already has.
    Etude e;
    auto colonne = [&](const char *nom) {
        return FirstValue(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                              .arg(QLatin1String(nom))
                              .arg(eleves[1])
                              .arg(kYear))
            .toString()
            .trimmed();
    };
    e.classe = colonne("CLASSE_CODE");
    e.grille = colonne("GRILLE_CODE");
    e.sousClasse = colonne("SOUS_CLASSE");
    e.site = colonne("CODE_IMPLANTATION");
    e.sortie = Day(kYear + 1, 8, 31);
    AddStudy(parti, e);
    PaieRepas(3, parti, "7.25");

    for (const bool passee : {false, true}) {
        SCOPED_TRACE(passee ? "past year" : "current year");
        const auto ecole = Load(kYear, passee);
        TDonneesRapport d;
        // The order matters: the field names of codes 133 and 134 are known after Definit, Remplit
        // then adds the pupils' rows, and RemplitSoldesRapport puts the balances into them.
        d.Definit(*ecole->GetCodesDocuments());
        ASSERT_FALSE(d.NomChampCode(133).isEmpty());
        ASSERT_FALSE(d.NomChampCode(134).isEmpty());
        d.Remplit(*ecole, false);
        ASSERT_TRUE(RemplitSoldesRapport(*ecole, d, false));

        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(i));
            TEleve *eleve = ecole->GetEleveById(eleves[i]);
            ASSERT_NE(eleve, nullptr);
            // The pupil's own readers, one query each, are the reference.
            EXPECT_EQ(Currency::FromString(Solde(d, eleves[i], 133)),
                      RoundToCentHalfEven(eleve->GetSoldeRepas()));
            EXPECT_EQ(Currency::FromString(Solde(d, eleves[i], 134)), eleve->GetSoldeFrais());
        }
        // 20.00 paid less 3.505 eaten, with the 99.00 of the year before left out. 16.495 lies
        // halfway between 16.49 and 16.50, and the second ends on the even digit.
        EXPECT_EQ(Solde(d, eleves[0], 133), QStringLiteral("16,50")); // 16.495 at the even cent
        EXPECT_EQ(Solde(d, eleves[1], 133), QStringLiteral("-4,00"));
        EXPECT_EQ(Solde(d, eleves[0], 134), QStringLiteral("-97,00"));
        EXPECT_EQ(Solde(d, eleves[1], 134), QStringLiteral("0,00"));
        EXPECT_EQ(Solde(d, eleves[2], 134), QStringLiteral("-100,00"));
        // For the current year Solde finds no row of his and returns a null text.
        EXPECT_EQ(Solde(d, parti, 133), passee ? QStringLiteral("7,25") : QString());

        // With the pupils who left, he is there in either year.
        d.Vide();
        // The columns set by Definit serve again while the rows are built anew; both fills take
        // the same flag, so they work on the same pupils.
        d.Remplit(*ecole, true);
        ASSERT_TRUE(RemplitSoldesRapport(*ecole, d, true));
        EXPECT_EQ(Solde(d, parti, 133), QStringLiteral("7,25"));
        // He has no fee, which shows as 0,00 and not as a blank.
        EXPECT_EQ(Solde(d, parti, 134), QStringLiteral("0,00"));
        EXPECT_EQ(Solde(d, eleves[0], 134), QStringLiteral("-97,00"));
    }
}
