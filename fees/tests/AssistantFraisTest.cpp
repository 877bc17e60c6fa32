// The fee wizard's logic: the route of each kind and letter choice, what
// the pages refuse, the rows Terminer writes for each kind and mode (fee,
// components, items, pupils' rows with the refund flag, years copied to the
// payments, cash payments), the pupils' tree and its counts, and a fault in
// the middle of Terminer leaving the database and the collections as they
// were.

#include "fees/AssistantFrais.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using Fx = ArbreCompteFixture;

// Runs on the program's own connection, so it sees and affects the same transaction state as the
// code under test. ASSERT_TRUE in a void helper leaves only the helper: the calling test is marked
// failed but goes on with its next statement.
void AfExec(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Every insert into the table fails, until AfRepare.
void AfPanne(const char *table)
{
    // The trigger has one fixed name, so each AfPanne needs its AfRepare on the same table before
    // the next one.
    const QString t = QString::fromLatin1(table);
    // PostgreSQL wants a trigger function apart from the trigger, while the other branch puts the
    // RAISE in the trigger's body. CREATE OR REPLACE is needed because AfRepare drops the trigger
    // and leaves the function, which the next round then finds already there.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        AfExec(QStringLiteral("CREATE OR REPLACE FUNCTION af_panne() RETURNS trigger AS $$ BEGIN "
                              "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
        AfExec(QStringLiteral(
                   "CREATE TRIGGER af_panne BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION af_panne()")
                   .arg(t));
    } else {
        AfExec(QStringLiteral(
                   "CREATE TRIGGER af_panne BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'panne'); END")
                   .arg(t));
    }
}

void AfRepare(const char *table)
{
    // PostgreSQL names triggers per table and needs the ON clause; the other dialect takes the
    // name alone.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        AfExec(QStringLiteral("DROP TRIGGER af_panne ON %1").arg(QString::fromLatin1(table)));
    else
        AfExec(QStringLiteral("DROP TRIGGER af_panne"));
}

// Gives one string a row, its columns joined by '|', so a whole result is compared in one
// EXPECT_EQ. A NULL reads as an empty field. A failed query is reported without stopping the test
// and gives an empty list; a function that returns a value cannot use ASSERT_TRUE.
QStringList AfLignes(const QString &sql)
{
    QStringList out;
    QSqlQuery q(DataModule1->DBItm->Connection());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Money columns read the same on both servers.
            bool nombre = false;
            v.toString().toDouble(&nombre);
            // Only doubles and strings that parse as a number go through Currency, so "90.50" and
            // 90.5 both give "90.5"; integers, dates and labels keep their own text.
            // QString::number keeps six significant digits by default, so larger expected amounts
            // would come out rounded. A label made only of digits would be rewritten too.
            l << (nombre && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)
                      ? QString::number(Currency::FromVariant(v).ToDouble())
                      : v.toString());
        }
        out << l.join(QLatin1Char('|'));
    }
    return out;
}

// Shared ground of the tests below: a school database with the fees tables, all rights given, the
// clock held on 15 October of kYear, and the ids of the pupils still present. Each test calls Load
// for its collections, builds a wizard state, runs the wizard's functions on it and reads the
// result back by SQL, which shows what was stored and not only what is in memory.
class AssistantFrais : public YearDb
{
protected:
    AssistantFrais() : YearDb({30, 0, kYear}, &RegisterFeesSchema)
    {
        Fx::DonneTousLesDroits();
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id))
                eleves << id;
        // The clock stands inside the school year of the fee dates used below (1 October of
        // kYear), so the results don't depend on the day the tests run.
        Clock::SetFixed(TDateTime::EncodeDateTime(kYear, 10, 15, 10, 0, 0));
    }

    // Gives a state that can be saved at once: label, amount and date are filled for the simple
    // and the composed pages alike, and a test then changes only what it is about. No fee and no
    // pupil are passed, so it is a new fee.
    TEtatAssistantFrais Nouveau(TEcole &ecole, TChoixFrais choix, int mode = 1)
    {
        TEtatAssistantFrais e;
        InitialiseAssistant(e, &ecole, nullptr, nullptr, mode, true, true);
        e.Choix = choix;
        // The route is worked out from Choix, so it comes after it. It is not followed afterwards:
        // a test that changes TypeDocument later has to set Route again.
        e.Route = RouteDuChoix(e, true);
        e.Libelle = QStringLiteral("Excursion");
        e.LibelleCompose = QStringLiteral("Rentrée");
        e.Montant = QStringLiteral("40");
        e.DateFrais = Fx::Jour(kYear, 10, 1);
        e.DateCompose = Fx::Jour(kYear, 10, 1);
        return e;
    }

    // Every fee row of the four tables, for a before and after.
    static QStringList Base()
    {
        // The four results are put end to end without a mark between them, which is enough to
        // compare two snapshots for equality. ORDER BY 1 keeps the order the same from one call to
        // the next. A column that is not selected here can change without being noticed, the
        // spread amounts for instance.
        QStringList out;
        for (const char *sql :
             {"SELECT FRAIS_ID, LIBELLE, MONTANT, TYPE_FRAIS, FRAIS_PARENT_ID FROM FRAIS ORDER BY 1",
              "SELECT FRAIS_ITEM_ID, FRAIS_PARENT_ID, LIBELLE, PRIX FROM FRAIS_ITEM ORDER BY 1",
              "SELECT FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER FROM FRAIS_ELEVE ORDER BY 1",
              "SELECT FRAIS_PAIEMENT_ID, ELEVE_ID, FRAIS_ID, MONTANT, ANNEE_SCOLAIRE2 FROM FRAIS_PAIEMENT "
              "ORDER BY 1"})
            out << AfLignes(QString::fromLatin1(sql));
        return out;
    }
    // The counterpart of Base for the loaded collections. State is written beside the id of fees,
    // pupils' rows and payments, so an object put back with its values but still marked as changed
    // makes a difference, as does a changed order. Items are compared by id alone.
    static QStringList Memoire(TEcole &ecole)
    {
        QStringList out;
        for (int i = 0; i < ecole.GetAllFrais()->Count(); ++i) {
            const TFrais *f = ecole.GetAllFrais()->GetItem(i);
            out << QStringLiteral("F %1 %2 %3 %4 %5")
                       .arg(f->Id)
                       .arg(int(f->State))
                       .arg(f->LIBELLE)
                       .arg(f->MONTANT.ToDouble())
                       .arg(f->ANNEE_SCOLAIRE2);
        }
        for (int i = 0; i < ecole.GetFraisItems()->Count(); ++i)
            out << QStringLiteral("I %1").arg(ecole.GetFraisItems()->GetItem(i)->Id);
        for (int i = 0; i < ecole.GetFraisEleves()->Count(); ++i) {
            const TFraisEleve2 *a = ecole.GetFraisEleves()->GetItem(i);
            out << QStringLiteral("A %1 %2 %3").arg(a->Id).arg(int(a->State)).arg(a->FLG_A_REMBOURSER);
        }
        for (int i = 0; i < ecole.GetPaiementsEleves()->Count(); ++i) {
            const TPaiementEleve *p = ecole.GetPaiementsEleves()->GetItem(i);
            out << QStringLiteral("P %1 %2 %3").arg(p->Id).arg(int(p->State)).arg(p->ANNEE_SCOLAIRE2);
        }
        return out;
    }
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    // Pupils who have not left, in the order of school.studentIds. Tests index up to eleves[3], so
    // at least four are needed, and they compare rows sorted by ELEVE_ID with eleves[0], eleves[1]
    // and so on, so the ids must be ascending.
    QList<int> eleves;
};

TEST_F(AssistantFrais, EachKindAndLetterChoiceTakesItsRoute)
{
    struct Cas
    {
        TChoixFrais choix;
        int typeAdaptatif, document;
        bool quantite;
        QString route;
    };
    // The letter decides only for simple and composed fees, where a plain letter and a transfer
    // letter lead to the same route. An adaptive fee goes by its type and by whether quantities
    // are in use, and an existing fee has one route.
    const QList<Cas> cas{
        {TChoixFrais::Simple, 1, kDocumentAucun, true, kRouteSansDoc},
        {TChoixFrais::Simple, 1, kDocumentSimple, true, kRouteAvecDoc},
        {TChoixFrais::Simple, 1, kDocumentVirement, true, kRouteAvecDoc},
        {TChoixFrais::Compose, 1, kDocumentAucun, true, kRouteComposeSansDoc},
        {TChoixFrais::Compose, 1, kDocumentVirement, true, kRouteComposeAvecDoc},
        {TChoixFrais::Adaptatif, 1, kDocumentAucun, true, kRouteAdaptatif},
        {TChoixFrais::Adaptatif, 2, kDocumentAucun, true, kRouteAdaptatifCatalogue},
        // Without quantities an adaptive fee is a tally with no choice page.
        {TChoixFrais::Adaptatif, 2, kDocumentAucun, false, kRouteAdaptatifSimple},
        {TChoixFrais::Existant, 1, kDocumentAucun, true, kRouteFraisIndividuel},
    };
    for (const Cas &k : cas) {
        // A bare state without InitialiseAssistant: the kind, the adaptive type and the letter are
        // all RouteDuChoix needs here.
        TEtatAssistantFrais e;
        e.Choix = k.choix;
        e.TypeAdaptatif = k.typeAdaptatif;
        e.TypeDocument = k.document;
        EXPECT_EQ(RouteDuChoix(e, k.quantite), k.route) << k.route.toStdString();
    }
    // The lists are compared in order, so this also fixes the sequence of the pages: the catalogue
    // comes after the information page and before the teachers.
    EXPECT_EQ(PagesRoute(kRouteAdaptatifCatalogue),
              (QStringList{kPageChoixType, kPageChoixAdapt, kPageInfos, kPageCatalogue, kPageProfesseurs,
                           kPageFin}));
    // A fee modified opens on its own page, its kind kept, its letter giving the route.
    auto ecole = Load();
    TAllFrais &frais = *ecole->GetAllFrais();
    TFrais *compose = Fx::Frais(frais, "Rentrée", kFraisCompose, 0, kYear);
    compose->TYPE_DOCUMENT = kDocumentSimple;
    TFrais *catalogue = Fx::Frais(frais, "Photos", kFraisAdaptatif, 0, kYear);
    catalogue->TYPE_ADAPTATIF = kAdaptatifCatalogue;
    ASSERT_TRUE(frais.Save());
    TEtatAssistantFrais e;
    // The same state is initialised three times, for a composed fee, a catalogue and no fee at
    // all. Each call has to replace the route of the one before it.
    InitialiseAssistant(e, ecole.get(), compose, nullptr, 1, true, true);
    EXPECT_EQ(e.Route, kRouteComposeAvecDoc);
    EXPECT_EQ(PageOuverture(e), kPageCompose);
    InitialiseAssistant(e, ecole.get(), catalogue, nullptr, 1, true, false);
    EXPECT_EQ(e.Route, kRouteAdaptatifCatalogue);
    EXPECT_EQ(PageOuverture(e), kPageInfos);
    InitialiseAssistant(e, ecole.get(), nullptr, nullptr, 0, true, true);
    // With mode 0 and no fee, the state starts on the individual fee's route and opens on the
    // choice of kind.
    EXPECT_EQ(e.Route, kRouteFraisIndividuel);
    EXPECT_EQ(PageOuverture(e), kPageChoixType);
}

TEST_F(AssistantFrais, PagesRefuseWhatCannotBeSaved)
{
    auto ecole = Load();
    // Both bounds come from the date routines for 1 September of kYear, and both days belong to
    // the year. TDateTime counts in days, so fin + 1.0 is the day after the last one and debut -
    // 1.0 the day before the first.
    const TDateTime debut = SchoolYearStartDate(Fx::Jour(kYear, 9, 1));
    const TDateTime fin = SchoolYearEndDate(Fx::Jour(kYear, 9, 1));
    struct Cas
    {
        const char *nom;
        QString libelle, montant;
        TDateTime date;
        int typeAdaptatif;
        // What VerifieInfos should answer: the control at fault and the text to show. Both empty
        // means the page is accepted; a field without a message is a refusal that only points at
        // the control.
        QString champ, message;
    };
    // An empty or blank entry is refused without a text, while an amount that was typed but cannot
    // be read gets kAssistantMontantInvalide: 12,345 has three decimals and 1,2,3 two commas. The
    // catalogue passes without an amount because its prices belong to its items.
    const QList<Cas> infos{
        {"accepté le dernier jour", "Voyage", "12,50", fin, 1, {}, {}},
        {"accepté le premier jour", "Voyage", "12", debut, 1, {}, {}},
        {"libellé blanc", "  ", "12", fin, 1, "edLibelle", {}},
        {"montant vide", "Voyage", " ", fin, 1, "edMontant", {}},
        {"trois décimales", "Voyage", "12,345", fin, 1, "edMontant", kAssistantMontantInvalide},
        {"deux virgules", "Voyage", "1,2,3", fin, 1, "edMontant", kAssistantMontantInvalide},
        {"lendemain de l'année", "Voyage", "12", fin + 1.0, 1, "dtpDateFrais", kAssistantDateHorsAnnee},
        {"veille de l'année", "Voyage", "12", debut - 1.0, 1, "dtpDateFrais", kAssistantDateHorsAnnee},
        {"catalogue sans montant", "Photos", "", fin, 2, {}, {}},
    };
    for (const Cas &k : infos) {
        SCOPED_TRACE(k.nom);
        TEtatAssistantFrais e =
            Nouveau(*ecole, k.typeAdaptatif == 2 ? TChoixFrais::Adaptatif : TChoixFrais::Simple);
        // Nouveau has already set Route with the default adaptive type, so in the last case the
        // empty amount is accepted because of TypeAdaptatif and not because of the route.
        e.TypeAdaptatif = k.typeAdaptatif;
        e.Libelle = k.libelle;
        e.Montant = k.montant;
        e.DateFrais = k.date;
        const TRefusPage r = VerifieInfos(e);
        EXPECT_EQ(r.Champ, k.champ);
        EXPECT_EQ(r.Message, k.message);
    }
    TEtatAssistantFrais compose = Nouveau(*ecole, TChoixFrais::Compose);
    compose.LibelleCompose = QStringLiteral(" ");
    // The composed fee has its own label and its own check; the blank is refused even though
    // Libelle still holds "Excursion".
    EXPECT_EQ(VerifieCompose(compose).Champ, QStringLiteral("edLibelleCompose"));

    // Instalments: 3 of a fee of 100.
    struct Versements
    {
        const char *nom;
        int annees;
        QList<TDateTime> dates;
        QStringList montants;
        QStringList refus;
    };
    const TDateTime an2 = Fx::Jour(kYear + 1, 10, 1);
    // The total must be exact: 33,33 + 33,33 + 33,34 = 100 passes, three times 33,33 = 99,99 does
    // not. With a date missing only that is reported, although 1 + 2 + 3 is not 100 either. A date
    // of the second year is refused for one year and accepted for two. In the last case 50 + 25 +
    // nothing = 75, and both refusals come back, the total first.
    const QList<Versements> etalements{
        {"justes", 1, {debut, Fx::Jour(kYear, 12, 1), fin}, {"33,33", "33,33", "33,34"}, {}},
        {"un cent de moins", 1, {debut, debut, fin}, {"33,33", "33,33", "33,33"}, {kAssistantTotalEtalement}},
        {"date manquante", 1, {debut, TDateTime(), fin}, {"1", "2", "3"}, {kAssistantDatesManquantes}},
        {"seconde année refusée sur une",
         1,
         {debut, debut, an2},
         {"50", "25", "25"},
         {kAssistantDatesHorsPeriode}},
        {"seconde année sur deux", 2, {debut, debut, an2}, {"50", "25", "25"}, {}},
        {"les deux refus",
         1,
         {debut, debut, an2},
         {"50", "25", ""},
         {kAssistantTotalEtalement, kAssistantDatesHorsPeriode}},
    };
    for (const Versements &k : etalements) {
        SCOPED_TRACE(k.nom);
        TEtatAssistantFrais e = Nouveau(*ecole, TChoixFrais::Simple);
        e.Montant = QStringLiteral("100");
        e.Etaler = true;
        e.Annees = k.annees;
        e.NbVersements = 3;
        for (int i = 0; i < 3; ++i)
            e.Versements[i] = {k.dates[i], k.montants[i]};
        EXPECT_EQ(VerifieEtalement(e), k.refus);
        // The slots keep their contents, wrong ones included, but they no longer count once the
        // fee is not spread.
        e.Etaler = false;
        EXPECT_TRUE(VerifieEtalement(e).isEmpty());
    }
    // The number of instalments is brought back into the range 2 to 10 at either end: 1 gives 2
    // and 11 gives 10.
    EXPECT_EQ(BorneVersements(1), 2);
    EXPECT_EQ(BorneVersements(11), 10);
    // A component whose amount is no amount is not added.
    TEtatAssistantFrais c = Nouveau(*ecole, TChoixFrais::Compose);
    // The refusal is told by the return value and the list stays as it was, so a caller that
    // ignores the result adds nothing.
    EXPECT_FALSE(AjouteComposant(c, QStringLiteral("Cours"), QStringLiteral("1,234"), 0));
    EXPECT_TRUE(c.Composants.isEmpty());
}

TEST_F(AssistantFrais, NewSimpleFeeIsSpreadChargedAndPaidInCash)
{
    auto ecole = Load();
    TEtatAssistantFrais e = Nouveau(*ecole, TChoixFrais::Simple);
    e.Montant = QStringLiteral("90,50");
    e.Annees = 2;
    e.Etaler = true;
    e.NbVersements = 2;
    e.Versements[0] = {Fx::Jour(kYear, 10, 1), QStringLiteral("45,25")};
    // The second instalment falls in the next school year, which is valid only because Annees is
    // 2. The two amounts make 45,25 + 45,25 = 90,50, the whole fee.
    e.Versements[1] = {Fx::Jour(kYear + 1, 10, 1), QStringLiteral("45,25")};
    e.TypeDocument = kDocumentVirement;
    // Nouveau chose the route when there was no letter, so it is set again now that TypeDocument
    // has changed.
    e.Route = RouteDuDocument(e);
    e.Contenu = QStringLiteral("<p>Bonjour [Nom]</p>");
    e.AvecAdresse = true;
    e.ElevesCoches = {eleves[0], eleves[1]};
    e.PaiementEspeces = true;
    ASSERT_TRUE(VerifieEtalement(e).isEmpty());
    const TResultatAssistant r = SaveAll(e);
    ASSERT_TRUE(r.Ok);
    const int id = r.Frais->Id;
    // Two years fill ANNEE_SCOLAIRE2 with 2025 and leave ANNEE_SCOLAIRE3 at 0, and the unused
    // third slot has the amount 0. The years are written out in the expected text, so changing
    // kYear means changing them as well.
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT LIBELLE, TYPE_FRAIS, MONTANT, ANNEE_SCOLAIRE, ANNEE_SCOLAIRE2, "
                                "ANNEE_SCOLAIRE3, MONTANT_ETALER_1, MONTANT_ETALER_2, MONTANT_ETALER_3, "
                                "TYPE_DOCUMENT, FLG_ADRESSE, FLG_FRAIS_INDIVIDUEL, AJOUTER_PAR FROM FRAIS "
                                "WHERE FRAIS_ID = %1")
                     .arg(id)),
        QStringList{QStringLiteral("Excursion|0|90.5|2024|2025|0|45.25|45.25|0|1|1|0|%1")
                        .arg(ecole->CodeUtilisateur)});
    // The date of an unused slot is NULL while its amount is 0: the two columns don't mark
    // emptiness in the same way.
    EXPECT_TRUE(
        AfLignes(QStringLiteral("SELECT FRAIS_ID FROM FRAIS WHERE FRAIS_ID = %1 AND DATE_ETALER_3 IS NULL "
                                "AND DATE_ETALER_2 IS NOT NULL")
                     .arg(id))
            .size() == 1);
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT ELEVE_ID, FLG_A_REMBOURSER FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 "
                                "ORDER BY ELEVE_ID")
                     .arg(id)),
        (QStringList{QStringLiteral("%1|0").arg(eleves[0]), QStringLiteral("%1|0").arg(eleves[1])}));
    // One cash payment a pupil, with the fee's years.
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT ELEVE_ID, MONTANT, TYPE_PAIEMENT, ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3 "
                                "FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1 ORDER BY ELEVE_ID")
                     .arg(id)),
        (QStringList{QStringLiteral("%1|90.5|0|2025|0").arg(eleves[0]),
                     QStringLiteral("%1|90.5|0|2025|0").arg(eleves[1])}));
    // Unticking the spread clears its ten slots.
    e.Etaler = false;
    // Left ticked, the cash option would apply to the second save as well; the count at the end of
    // the test checks that the two payments are still the only ones.
    e.PaiementEspeces = false;
    // The second save must rework the row of the first: the query after it looks for the cleared
    // slots under the same id.
    e.Modification = true;
    ASSERT_TRUE(SaveAll(e).Ok);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1 AND DATE_ETALER_1 IS NULL AND "
                              "MONTANT_ETALER_1 = 0 AND MONTANT_ETALER_2 = 0")
                   .arg(id)),
        1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1").arg(id)), 2);
}

TEST_F(AssistantFrais, ComposedFeeIsTheSumOfItsComponents)
{
    auto ecole = Load();
    TEtatAssistantFrais e = Nouveau(*ecole, TChoixFrais::Compose);
    // Components stay in the wizard's state until SaveAll writes them, so adding and removing them
    // here touches no row.
    ASSERT_TRUE(AjouteComposant(e, QStringLiteral("Cours"), QStringLiteral("10,00"), 0));
    ASSERT_TRUE(AjouteComposant(e, QStringLiteral("Casier"), QStringLiteral("15,50"), 1));
    ASSERT_TRUE(AjouteComposant(e, QStringLiteral("Retiré"), QStringLiteral("3"), 0));
    RetireComposant(e, 2);
    EXPECT_TRUE(e.ComposantsRetires.isEmpty()); // never stored
    e.ElevesCoches = {eleves[0]};
    const TResultatAssistant r = SaveAll(e);
    ASSERT_TRUE(r.Ok);
    const int id = r.Frais->Id;
    // The amount is 10 + 15.5 = 25.5; the 40 that Nouveau put in Montant plays no part in a
    // composed fee, and neither does the component removed before the save.
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT TYPE_FRAIS, MONTANT, FRAIS_PARENT_ID FROM FRAIS WHERE FRAIS_ID = %1")
                     .arg(id)),
        QStringList{QStringLiteral("1|25.5|0")});
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT LIBELLE, TYPE_FRAIS, MONTANT, TYPE_COMPTABILISATION, DATE_FRAIS FROM "
                                "FRAIS WHERE FRAIS_PARENT_ID = %1 ORDER BY LIBELLE")
                     .arg(id))
            .size(),
        2);
    // A component is itself a row of FRAIS, a simple one (type 0), tied to the composed fee by
    // FRAIS_PARENT_ID.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_PARENT_ID = %1 AND TYPE_FRAIS = 0")
                   .arg(id)),
        2);
    // A component changed on its own: the composed fee is summed again.
    auto ecole2 = Load();
    // Loaded again from the database, so the component is found as stored and not as the first
    // save left it in memory.
    TFrais *cours = ecole2->GetAllFrais()->FindByLibelle(QStringLiteral("Cours"));
    ASSERT_NE(cours, nullptr);
    TEtatAssistantFrais c;
    InitialiseAssistant(c, ecole2.get(), cours, nullptr, 0, true, true);
    c.Montant = QStringLiteral("12");
    ASSERT_TRUE(SaveAll(c).Ok);
    // Only the component was opened and saved, yet its parent now reads 12 + 15.5 = 27.5: saving a
    // component has to carry its new amount up.
    EXPECT_EQ(AfLignes(QStringLiteral("SELECT MONTANT FROM FRAIS WHERE FRAIS_ID = %1").arg(id)),
              QStringList{QStringLiteral("27.5")});
    // Taken off the composed fee in a modification: the row goes.
    TEtatAssistantFrais m;
    InitialiseAssistant(m, ecole2.get(), ecole2->GetAllFrais()->GetFraisById(id), nullptr, 1, true, true);
    ASSERT_EQ(m.Composants.size(), 2);
    // Position 0 must be "Cours" for the amount checked below: 27.5 - 12 leaves 15.5. This
    // component has a row, so unlike the one removed before its first save it is kept in
    // ComposantsRetires, from which SaveAll knows what to delete.
    RetireComposant(m, 0);
    ASSERT_EQ(m.ComposantsRetires.size(), 1);
    ASSERT_TRUE(SaveAll(m).Ok);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_PARENT_ID = %1").arg(id)), 1);
    EXPECT_EQ(AfLignes(QStringLiteral("SELECT MONTANT FROM FRAIS WHERE FRAIS_ID = %1").arg(id)),
              QStringList{QStringLiteral("15.5")});
}

TEST_F(AssistantFrais, AdaptiveFeeWritesItsItems)
{
    auto ecole = Load();
    TEtatAssistantFrais pointage = Nouveau(*ecole, TChoixFrais::Adaptatif);
    pointage.Libelle = QStringLiteral("Piscine");
    pointage.Montant = QStringLiteral("2,5");
    pointage.ElevesCoches = {eleves[0]}; // never charged by the wizard: through its tally
    const TResultatAssistant r1 = SaveAll(pointage);
    ASSERT_TRUE(r1.Ok);
    // The fee itself is stored with the amount 0. The 2,5 typed on the page becomes the price of a
    // single item that takes the fee's label.
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT TYPE_FRAIS, TYPE_ADAPTATIF, MONTANT FROM FRAIS WHERE FRAIS_ID = %1")
                     .arg(r1.Frais->Id)),
        QStringList{QStringLiteral("2|1|0")});
    EXPECT_EQ(AfLignes(QStringLiteral("SELECT LIBELLE, PRIX FROM FRAIS_ITEM WHERE FRAIS_PARENT_ID = %1")
                           .arg(r1.Frais->Id)),
              QStringList{QStringLiteral("Piscine|2.5")});

    TEtatAssistantFrais catalogue = Nouveau(*ecole, TChoixFrais::Adaptatif);
    catalogue.TypeAdaptatif = kAdaptatifCatalogue;
    catalogue.Libelle = QStringLiteral("Photos");
    catalogue.Catalogue[0] = {QStringLiteral("Portrait"), QStringLiteral("8"), nullptr};
    // A slot with a blank label is skipped even though it has a price, and the slots after it are
    // still read.
    catalogue.Catalogue[1] = {QStringLiteral("  "), QStringLiteral("1"), nullptr};
    catalogue.Catalogue[2] = {QStringLiteral("Groupe"), QStringLiteral("12,5"), nullptr};
    const TResultatAssistant r2 = SaveAll(catalogue);
    ASSERT_TRUE(r2.Ok);
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT LIBELLE, PRIX FROM FRAIS_ITEM WHERE FRAIS_PARENT_ID = %1 ORDER BY 1")
                     .arg(r2.Frais->Id)),
        (QStringList{QStringLiteral("Groupe|12.5"), QStringLiteral("Portrait|8")}));
    // Counted over the whole table, so it covers both fees, including the tally whose state had a
    // pupil ticked.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")), 0);
}

TEST_F(AssistantFrais, ModificationDetachesWithTheRefundFlagAndCopiesTheYears)
{
    auto ecole = Load();
    ecole->CodeUtilisateur = QStringLiteral("SECR");
    TAllFrais &frais = *ecole->GetAllFrais();
    TFrais *f = Fx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
    ASSERT_TRUE(frais.Save());
    TFraisEleves2 &rows = *ecole->GetFraisEleves();
    // One pupil for each case: paye has paid 30 of the 100, rien has paid nothing, aRembourser has
    // a row already flagged for refund, and garde stays attached throughout.
    const int paye = eleves[0], rien = eleves[1], aRembourser = eleves[2], garde = eleves[3];
    Fx::Attribue(rows, paye, f->Id);
    Fx::Attribue(rows, rien, f->Id);
    Fx::Attribue(rows, aRembourser, f->Id, true);
    Fx::Attribue(rows, garde, f->Id);
    ASSERT_TRUE(rows.Save());
    Fx::Paie(*ecole->GetPaiementsEleves(), paye, f->Id, 30);
    ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());

    TEtatAssistantFrais e;
    InitialiseAssistant(e, ecole.get(), f, nullptr, 1, true, true);
    // The row to refund is not ticked at opening.
    EXPECT_EQ(e.ElevesAttribues, (QList<int>{paye, rien, garde}));
    // The pupil who paid and the one who did not are unticked, and the one to refund is ticked
    // again. Expected: the paid row stays with its flag at 1 so that the 30 can be given back, the
    // unpaid row goes, the refund flag returns to 0, and the last row does not change.
    e.ElevesCoches = {garde, aRembourser};
    e.Annees = 2;
    ASSERT_TRUE(SaveAll(e).Ok);
    EXPECT_EQ(AfLignes(QStringLiteral(
                           "SELECT ELEVE_ID, FLG_A_REMBOURSER FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 ORDER "
                           "BY ELEVE_ID")
                           .arg(f->Id)),
              (QStringList{QStringLiteral("%1|1").arg(paye), QStringLiteral("%1|0").arg(aRembourser),
                           QStringLiteral("%1|0").arg(garde)}));
    // Just one of the three rows left bears the marks of a removal.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND SUPPRESSION_PAR IS "
                              "NOT NULL AND DATE_SUPP IS NOT NULL")
                   .arg(f->Id)),
        1);
    // The payment was made when the fee covered one year. It must follow the fee to 2025, or the
    // two would disagree on the years covered.
    EXPECT_EQ(AfLignes(QStringLiteral(
                           "SELECT ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3 FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1")
                           .arg(f->Id)),
              QStringList{QStringLiteral("2025|0")});
    EXPECT_EQ(
        AfLignes(QStringLiteral("SELECT ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3 FROM FRAIS WHERE FRAIS_ID = %1")
                     .arg(f->Id)),
        QStringList{QStringLiteral("2025|0")});
}

TEST_F(AssistantFrais, PupilAttachedFromTheAccountToAnExistingFee)
{
    auto ecole = Load();
    TAllFrais &frais = *ecole->GetAllFrais();
    // Zoo is created before Atelier on purpose of the check below: in creation order the list
    // would come out reversed, so the sort by label is really tested.
    TFrais *zoo = Fx::Frais(frais, "Zoo", kFraisSimple, 10, kYear);
    TFrais *atelier = Fx::Frais(frais, "Atelier", kFraisSimple, 10, kYear);
    TFrais *attache = Fx::Frais(frais, "Bus", kFraisSimple, 10, kYear);
    Fx::Frais(frais, "Composé", kFraisCompose, 0, kYear);
    Fx::Frais(frais, "Retiré", kFraisSimple, 5, kYear)->FLG_OBSOLETE = true;
    ASSERT_TRUE(frais.Save());
    const int e = eleves[0];
    // Zoo is his but to be refunded, so it is offered again; Bus is his without the flag, so it is
    // not. The composed and the obsolete fee are left out whoever has them.
    Fx::Attribue(*ecole->GetFraisEleves(), e, zoo->Id, true);
    Fx::Attribue(*ecole->GetFraisEleves(), e, attache->Id);
    ASSERT_TRUE(ecole->GetFraisEleves()->Save());
    TEleve *eleve = ecole->GetEleveById(e);
    ASSERT_NE(eleve, nullptr);
    // Simple, not withdrawn, and not his unless to refund; by label.
    const QList<TFrais *> offerts = FraisExistants(*ecole, eleve);
    EXPECT_EQ(offerts, (QList<TFrais *>{atelier, zoo}));

    TEtatAssistantFrais a;
    InitialiseAssistant(a, ecole.get(), nullptr, eleve, 0, true, true);
    a.Choix = TChoixFrais::Existant;
    a.Frais = zoo;
    ASSERT_TRUE(SaveAll(a).Ok);
    // The flag is cleared: no second row.
    EXPECT_EQ(AfLignes(QStringLiteral(
                           "SELECT FLG_A_REMBOURSER FROM FRAIS_ELEVE WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
                           .arg(e)
                           .arg(zoo->Id)),
              QStringList{QStringLiteral("0")});
    // The same state serves a second time with another fee. Here the pupil has no row yet, so one
    // is added: Zoo, Bus and Atelier make the 3 counted next.
    a.Frais = atelier;
    ASSERT_TRUE(SaveAll(a).Ok);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(e)), 3);
}

TEST_F(AssistantFrais, TreeCountsAndSummary)
{
    for (const auto &[n, texte] : QList<QPair<int, QString>>{{0, QStringLiteral("0 élève")},
                                                             {1, QStringLiteral("1 élève")},
                                                             {2, QStringLiteral("2 élèves")},
                                                             {3, QStringLiteral("3 élèves")}})
        EXPECT_EQ(TexteNombreEleves(n), texte);
    // A class with nobody ticked shows no text at all, unlike the overall count, which says "0
    // élève" in the singular, as French does.
    EXPECT_EQ(TexteNombreClasse(0), QString());
    EXPECT_EQ(TexteNombreClasse(1), QStringLiteral("1 élève"));

    auto ecole = Load();
    const QList<TClasseArbre> actifs = ArbreElevesAssistant(*ecole, false);
    const QList<TClasseArbre> tous = ArbreElevesAssistant(*ecole, true);
    // Collects the ids of a whole tree and checks on the way that a class without pupils is not in
    // it. Sets are enough, as only presence is compared.
    auto ids = [](const QList<TClasseArbre> &arbre) {
        QSet<int> out;
        for (const TClasseArbre &c : arbre) {
            EXPECT_FALSE(c.Eleves.isEmpty());
            for (const TEleve *e : c.Eleves)
                out << e->ELEVE_ID;
        }
        return out;
    };
    ASSERT_FALSE(school.leftIds.isEmpty());
    for (int parti : school.leftIds) {
        EXPECT_FALSE(ids(actifs).contains(parti));
        EXPECT_TRUE(ids(tous).contains(parti));
    }
    // The summary below needs one class taken whole and one pupil from a second class.
    ASSERT_GE(actifs.size(), 2);

    TEtatAssistantFrais e = Nouveau(*ecole, TChoixFrais::Simple);
    const TEleve *seul = actifs[1].Eleves.first();
    for (const TEleve *el : actifs[0].Eleves)
        e.ElevesCoches << el->ELEVE_ID;
    e.ElevesCoches << seul->ELEVE_ID;
    // The set passed in says which classes are ticked whole, and each of them takes one line in
    // place of its pupils. The other ticked pupils are named one by one, after a heading and an
    // empty line, which makes four lines here.
    const QStringList resume = ResumeAssistant(e, actifs, {actifs[0].Classe}, true);
    EXPECT_EQ(resume.mid(0, 4), (QStringList{QStringLiteral("Le frais \"Excursion\" concerne:"), QString(),
                                             QStringLiteral("La classe ") + actifs[0].Classe->GetLibelle(),
                                             QStringLiteral("L'élève ") + NomEleveAssistant(*seul)}));
    EXPECT_EQ(resume.size(), 4);
    // In the flat view every pupil has his line.
    EXPECT_EQ(ResumeAssistant(e, actifs, {}, false).size(), 2 + e.ElevesCoches.size());
    QSet<const TClasse *> toutes;
    for (const TClasseArbre &c : actifs)
        toutes << c.Classe;
    // The set of classes alone decides: with every class in it the summary is one sentence,
    // although ElevesCoches still holds only the first class and one pupil.
    EXPECT_EQ(ResumeAssistant(e, actifs, toutes, true),
              QStringList{QStringLiteral("Le frais \"Excursion\" concerne toute l'école")});
    TEtatAssistantFrais a = Nouveau(*ecole, TChoixFrais::Adaptatif);
    // An adaptive fee is announced by its label and amount; the ticked pupils have no place in the
    // sentence, as they are not charged by the wizard.
    EXPECT_EQ(ResumeAssistant(a, actifs, {}, true),
              QStringList{QStringLiteral("Création du frais adaptatif « Excursion » d’un montant de 40 €")});
}

// A failure inside Terminer leaves no row and gives the collections back.
TEST_F(AssistantFrais, FaultInsideTerminerLeavesNothing)
{
    struct Cas
    {
        const char *nom;
        const char *table;
        TChoixFrais choix;
    };
    // Each kind is stopped at a different table, so that Terminer has different work behind it
    // when the insert fails: the cash payments, the pupils' rows or the adaptive fee's items.
    for (const Cas &k : {Cas{"paiements", "FRAIS_PAIEMENT", TChoixFrais::Simple},
                         Cas{"élèves", "FRAIS_ELEVE", TChoixFrais::Compose},
                         Cas{"items", "FRAIS_ITEM", TChoixFrais::Adaptatif}}) {
        SCOPED_TRACE(k.nom);
        auto ecole = Load();
        TAllFrais &frais = *ecole->GetAllFrais();
        TFrais *f = Fx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
        ASSERT_TRUE(frais.Save());
        Fx::Attribue(*ecole->GetFraisEleves(), eleves[0], f->Id);
        ASSERT_TRUE(ecole->GetFraisEleves()->Save());
        Fx::Paie(*ecole->GetPaiementsEleves(), eleves[0], f->Id, 20);
        ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());

        TEtatAssistantFrais e;
        if (k.choix == TChoixFrais::Simple) {
            // The fee changed, the years copied to its payment, a pupil
            // detached, then the cash payments fail.
            InitialiseAssistant(e, ecole.get(), f, nullptr, 1, true, true);
            e.Libelle = QStringLiteral("Voyage changé");
            e.Annees = 3;
            // eleves[0] has paid 20, so leaving him out means flagging his row for refund. Both
            // snapshots read that flag and would show it if it were not put back.
            e.ElevesCoches = {eleves[1], eleves[2]};
            e.PaiementEspeces = true;
        } else {
            e = Nouveau(*ecole, k.choix);
            ASSERT_TRUE(AjouteComposant(e, QStringLiteral("Cours"), QStringLiteral("10"), 0));
            e.ElevesCoches = {eleves[1]};
        }
        // Taken after all the preparation and just before the trigger, so any difference found
        // later comes from SaveAll.
        const QStringList base = Base();
        const QStringList memoire = Memoire(*ecole);
        AfPanne(k.table);
        // The failure reaches the caller as an exception and not as Ok = false. The check does not
        // stop the test, so the trigger is removed even when nothing is thrown.
        EXPECT_ANY_THROW(SaveAll(e));
        // On PostgreSQL a failed statement blocks the connection's transaction until it is rolled
        // back, so this DROP works only if SaveAll has already ended its own.
        AfRepare(k.table);
        EXPECT_EQ(Base(), base);
        EXPECT_EQ(Memoire(*ecole), memoire);
        // Nothing may stay marked as changed, or the next ordinary Save of a collection would
        // write part of the abandoned work.
        EXPECT_FALSE(ecole->GetAllFrais()->IsModified());
        EXPECT_FALSE(ecole->GetFraisEleves()->IsModified());
        EXPECT_FALSE(ecole->GetPaiementsEleves()->IsModified());
        // Corrected, the same wizard saves.
        EXPECT_TRUE(SaveAll(e).Ok);
        // The next round starts with a new Load and must find no fee of this one. The rows that
        // refer to a fee are deleted before the fees themselves.
        Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT"));
        Exec(QStringLiteral("DELETE FROM FRAIS_ELEVE"));
        Exec(QStringLiteral("DELETE FROM FRAIS_ITEM"));
        Exec(QStringLiteral("DELETE FROM FRAIS"));
    }
}

} // namespace
