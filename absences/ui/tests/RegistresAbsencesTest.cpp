// The attendance registers as data trees and report walks, on the demo
// school with its month of absences: the newer register by columns, the
// older one by calendar day, the primary register with its totals and the
// per-school variant's annex, and the register of enrolled pupils.
#include "absences/ui/RegistresAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "core/GridCodes.h"
#include "core/base/DateRoutines.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_Conge.h"
#include "model/school/Classe_Professeurs.h"
#include "platform/report/ReportEngine.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace {

// Reads one named field from the list attached to a tree item. These are the values the report
// prints, while text(0) is the item's own label.
QString Valeur(const QTreeWidgetItem *item, const char *nom)
{
    return ReportFieldValue(ReportItemFields(item), QLatin1String(nom));
}

// Fixture for registers built on the demo month. The tests choose pupils without demo marks, add
// marks of their own, and then compare the tree of the report with the codes expected.
class RegistresDb : public AbsencesMoisDb
{
protected:
    RegistresDb()
    {
        // The two school names differ on purpose: the newer register is expected to print the
        // official one and the register of enrolled pupils the other, so a mix-up shows.
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée officiel");
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée");
        GlobalParams.MERCRED_PM = false;
    }

    // A class of the fixture with at least `min` pupils without the demo's
    // marks: a secondary one, a primary one (not M1 or M2), or the one of that code.
    TClasse *Classe(TEcole &ecole, bool fondamental, int min = 3, const QString &code = QString(),
                    int total = 0)
    {
        // Returns the first match in the order of the school, so the same arguments lead back to
        // the same class after a reload as long as its pupils still qualify. Null if no class
        // fits.
        for (int c = 0; c < ecole.NbClasses(); ++c) {
            TClasse *k = ecole.GetClasse(c);
            const bool maternelle =
                k->ClasseCode == QLatin1String("M1") || k->ClasseCode == QLatin1String("M2");
            // Ranks start at 0, so a pupil at rank min - 1 proves that there are at least min
            // unmarked ones: for min = 3, rank 2 must exist. The nursery classes are passed over
            // only when no code is asked for.
            if (k->IsFondamental() == fondamental && SansMarques(*k, min - 1) && k->NbEleves() >= total &&
                (code.isEmpty() ? !maternelle : k->ClasseCode == code))
                return k;
        }
        return nullptr;
    }
    // A pupil of the class without the demo's marks.
    TEleve *SansMarques(TClasse &classe, int rang = 0)
    {
        // rang is counted down only for pupils who pass the earlier conditions, so rank 1 is the
        // second unmarked pupil who has not left, wherever he stands in the class. Null when there
        // are too few.
        for (int i = 0; i < classe.NbEleves(); ++i) {
            TEleve *e = classe.GetEleve(i);
            if (!mois.marquesIds.contains(e->ELEVE_ID) && !e->FlgSortie && rang-- == 0)
                return e;
        }
        return nullptr;
    }
    // Changes the pupil's enrolment row of the test year in the database only. A school already
    // loaded keeps its old dates, so the tests call this before the LoadYear they work with.
    static void Etude(int eleveId, const char *colonne, TDateTime valeur)
    {
        TQueryInternal q;
        // A column name cannot be bound as a query parameter, so it is put into the text. Callers
        // pass fixed names only.
        q.SQL().Add(
            QStringLiteral("UPDATE ETUDES SET %1 = :dValeur WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = "
                           ":iAnnee")
                .arg(QLatin1String(colonne)));
        // A zero date is stored as NULL and not as a date.
        if (valeur.IsZero())
            q.ParamByName(QStringLiteral("dValeur")).Clear();
        else
            q.ParamByName(QStringLiteral("dValeur")).SetAsDateTime(valeur);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
    }
    // Searches by displayed text, parents before their children, and returns the first match. Null
    // is a useful answer too: it shows that a pupil has no line.
    static const QTreeWidgetItem *Noeud(const TRapport2 &r, const QString &texte)
    {
        for (const QTreeWidgetItem *i : ReportItemsPreOrder(r.Tree()))
            if (i->text(0) == texte)
                return i;
        return nullptr;
    }
    // Rows written before the demo's weeks: an unjustified morning on Tuesday
    // 1 October, an afternoon under certificate 12 on the 2nd and a morning
    // under certificate 15 on the 3rd.
    void MarquesDebutOctobre(int eleveId)
    {
        // Amounts to one unjustified and two justified half-days, three in all, which the primary
        // totals below rely on. The tests add these rows after loading the year and before
        // building the register.
        AddPeriods(eleveId, Day(2024, 10, 1), {1, 2, 3}, kAbsent);
        AddPeriods(eleveId, Day(2024, 10, 2), {6, 7}, kAbsent, AddJustification(medical, 12));
        AddPeriods(eleveId, Day(2024, 10, 3), {1, 2, 3}, kAbsent, AddJustification(medical, 15));
    }
    // Keeps only the address of the school, which must therefore live as long as the context is in
    // use. The newer register is the default.
    TContexteImpressionAbsences Contexte(TEcole &ecole, TGrilleAbsences g = TGrilleAbsences::Nouvelle)
    {
        TContexteImpressionAbsences c;
        c.Ecole = &ecole;
        c.Grille = g;
        return c;
    }
};

// Builds the register of two secondary classes, with a marked pupil at rank 0 and a late one at
// rank 1 of the first class.
TEST_F(RegistresDb, NewerRegisterColumnsOrderAndLateArrivals)
{
    // A pupil of the first class arrived on 3 October; the registers list him after the others.
    {
        // This first copy of the year only serves to find the pupil's id. It is dropped at the end
        // of the block, and the next LoadYear reads the changed dates.
        auto y = LoadYear();
        TClasse *k = Classe(*y, false, 4);
        ASSERT_TRUE(k);
        const int tard = SansMarques(*k, 1)->ELEVE_ID;
        Etude(tard, "INSCRIPTION_DATE", Day(2024, 10, 3));
        Etude(tard, "DATE_INS_CLASSE", Day(2024, 10, 3));
    }
    auto ecole = LoadYear();
    TClasse *k1 = Classe(*ecole, false, 4);
    TClasse *k2 = nullptr;
    // Any other secondary class with two pupils will do. It is needed to see the numbering run on
    // from one class to the next.
    for (int c = 0; c < ecole->NbClasses() && !k2; ++c)
        if (TClasse *k = ecole->GetClasse(c); k != k1 && !k->IsFondamental() && k->NbEleves() >= 2)
            k2 = k;
    ASSERT_TRUE(k1 && k2);
    TEleve *marque = SansMarques(*k1, 0);
    TEleve *tard = SansMarques(*k1, 1);
    MarquesDebutOctobre(marque->ELEVE_ID);

    // The day passed only designates the month: the 17th still gives a register from the 1st to
    // the 31st, as the test clock stands in the following January.
    TRegistreConstruit r =
        BuildAttendanceRegister(Contexte(*ecole), {k1, k2}, Day(2024, 10, 17), Clock::Now());
    ASSERT_TRUE(r.Rapport) << r.Message.toStdString();
    TRapport2 &rapport = *r.Rapport;
    // October 2024 fills 27 columns: Tuesday 1st, the weekend of 5-6 in column 5.
    EXPECT_EQ(rapport.Report().Template().name, QStringLiteral("RegistreProEco27Col"));
    const QStringList &v = rapport.Variables();
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("Mois")), QStringLiteral("octobre 2024"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("NomEcole")), QStringLiteral("Athénée officiel"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("Date")), QStringLiteral("15/01/2025"));
    // Each column has two header fields: the first letters of the day and its number. For a
    // weekend they hold "W" and "E" instead.
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("J1")), QStringLiteral("Ma"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("JJ1")), QStringLiteral("1"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("J5")), QStringLiteral("W"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("JJ5")), QStringLiteral("E"));
    // October 2024 has 31 days and four weekends. Each weekend takes one column instead of two, so
    // 31 - 4 = 27, and the last column is the 31st.
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("JJ27")), QStringLiteral("31"));

    QTreeWidget *t = rapport.Tree();
    ASSERT_EQ(t->topLevelItemCount(), 2);
    const QTreeWidgetItem *c1 = t->topLevelItem(0);
    EXPECT_EQ(Valeur(c1, "CLASSE"), k1->ClasseCode);
    EXPECT_EQ(Valeur(c1, "SOUSCLASSE"), k1->SousClasse);
    EXPECT_EQ(Valeur(c1, "OPTION"), k1->GetLibelleOfficiel());
    // A class may have no titular, and the name is compared only when there is one.
    if (const TProfesseur *tit = k1->GetTitulaire())
        EXPECT_EQ(Valeur(c1, "TITULAIRE"), tit->GetDisplayName());
    EXPECT_EQ(Valeur(c1, "CODECLASSE"), StudyYearToGridCode(k1->Annee.toInt(), k1->TypeEnseignement));

    // One order sequence across the classes.
    int ordre = 0;
    // The counter is not reset between the classes, so the first pupil of the second class must
    // follow the last one of the first.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < t->topLevelItem(c)->childCount(); ++i)
            EXPECT_EQ(Valeur(t->topLevelItem(c)->child(i), "NUMORDRE"), QString::number(++ordre));
    EXPECT_EQ(ordre, t->topLevelItem(0)->childCount() + t->topLevelItem(1)->childCount());

    // The late arrival comes last, with its date after a blank; "-" before it.
    const QTreeWidgetItem *dernier = c1->child(c1->childCount() - 1);
    EXPECT_EQ(dernier->text(0), tard->GetNomPrenom());
    EXPECT_EQ(Valeur(dernier, "DATEENTREE"), QStringLiteral(" 03/10/2024"));
    // Columns 1 to 4 are still the 1st to the 4th. He arrives on the 3rd, so the 2nd is marked "-"
    // and the 3rd shows him present.
    EXPECT_EQ(Valeur(dernier, "J2AM"), QStringLiteral("-"));
    EXPECT_EQ(Valeur(dernier, "J3AM"), QStringLiteral("."));
    for (int i = 0; i + 1 < c1->childCount(); ++i)
        EXPECT_TRUE(Valeur(c1->child(i), "DATEENTREE").isEmpty()) << i;

    const QTreeWidgetItem *m = Noeud(rapport, marque->GetNomPrenom());
    ASSERT_TRUE(m);
    struct Cell
    {
        const char *nom;
        const char *code;
    };
    // "0" is an unjustified half-day, "M" a medical one and "." a presence. The weekend column
    // carries its star in the morning cell alone.
    for (const Cell &c : {Cell{"J1AM", "0"}, Cell{"J1PM", "."}, Cell{"J2AM", "."}, Cell{"J2PM", "M"},
                          Cell{"J3AM", "M"}, Cell{"J4AM", "."}, Cell{"J5AM", "*"}, Cell{"J5PM", ""}})
        EXPECT_EQ(Valeur(m, c.nom), QLatin1String(c.code)) << c.nom;
    // Each certificate number is preceded by a blank, in the order of the dates. The unjustified
    // morning adds nothing.
    EXPECT_EQ(Valeur(m, "OBSERVATION"), QStringLiteral(" 12 15"));
    EXPECT_EQ(Valeur(m, "NOM"), marque->GetNomMajuscule());
    EXPECT_EQ(Valeur(m, "MATRICULE"), marque->GetMatricule());
    EXPECT_EQ(Valeur(m, "REGIME"), marque->FlgDateLibre ? QStringLiteral("L") : QStringLiteral("R"));
}

// Runs with the clock inside the month, so the register has to stop at the current day.
TEST_F(RegistresDb, NewerRegisterCutAtTodayAndNothingToPrint)
{
    // The clock is moved before the year is loaded, and the same fixed time is then handed to the
    // register through Clock::Now().
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 9, 10, 0, 0));
    auto ecole = LoadYear();
    TClasse *k = Classe(*ecole, false);
    TRegistreConstruit r = BuildAttendanceRegister(Contexte(*ecole), {k}, Day(2024, 10, 2), Clock::Now());
    ASSERT_TRUE(r.Rapport);
    const QStringList &v = r.Rapport->Variables();
    // Tuesday 1 to Wednesday 9: columns 1 to 8 (the weekend in 5).
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("JJ8")), QStringLiteral("9"));
    EXPECT_TRUE(ReportFieldValue(v, QStringLiteral("JJ9")).isEmpty());
    const QTreeWidgetItem *e = r.Rapport->Tree()->topLevelItem(0)->child(0);
    // The 9th stands in column 8, because the weekend of the 5th and 6th shares column 5. Today is
    // still filled in and the next column is empty.
    EXPECT_FALSE(Valeur(e, "J8AM").isEmpty());
    EXPECT_TRUE(Valeur(e, "J9AM").isEmpty());

    // No class: nothing to print.
    TRegistreConstruit vide = BuildAttendanceRegister(Contexte(*ecole), {}, Day(2024, 10, 2), Clock::Now());
    // An empty choice of classes is reported through the message, with no report object to use.
    EXPECT_FALSE(vide.Rapport);
    EXPECT_EQ(vide.Message, QStringLiteral("Aucune information à imprimer"));
}

// Uses the same late arrival and the same marks as the newer register, which makes the differences
// between the two layouts visible.
TEST_F(RegistresDb, OlderRegisterByCalendarDayWithItsLetters)
{
    {
        auto y = LoadYear();
        // Rank 1 becomes the late pupil and rank 0 stays free for the marks. The same ranks are
        // used to find both again once the year has been reloaded.
        const int tard = SansMarques(*Classe(*y, false, 4), 1)->ELEVE_ID;
        Etude(tard, "INSCRIPTION_DATE", Day(2024, 10, 3));
        Etude(tard, "DATE_INS_CLASSE", Day(2024, 10, 3));
    }
    auto ecole = LoadYear();
    TClasse *k = Classe(*ecole, false, 4);
    TEleve *marque = SansMarques(*k, 0);
    TEleve *tard = SansMarques(*k, 1);
    MarquesDebutOctobre(marque->ELEVE_ID);
    TRegistreConstruit r = BuildAttendanceRegister(Contexte(*ecole, TGrilleAbsences::Ancienne), {k},
                                                   Day(2024, 10, 1), Clock::Now());
    ASSERT_TRUE(r.Rapport);
    EXPECT_EQ(r.Rapport->Report().Template().name, QStringLiteral("Registre2022"));
    // This layout gets no day headings as variables, since its columns are fixed calendar days:
    // the 5th and 6th keep a column each and are left empty.
    EXPECT_TRUE(ReportFieldValue(r.Rapport->Variables(), QStringLiteral("J1")).isEmpty());
    const QTreeWidgetItem *c = r.Rapport->Tree()->topLevelItem(0);
    EXPECT_TRUE(Valeur(c, "CODECLASSE").isEmpty());
    const QTreeWidgetItem *m = Noeud(*r.Rapport, marque->GetNomPrenom());
    ASSERT_TRUE(m);
    // The register's own codes by calendar day, the letter "O" included.
    for (const auto &[nom, code] : std::vector<std::pair<const char *, const char *>>{{"J1AM", "O"},
                                                                                      {"J1PM", "|"},
                                                                                      {"J2PM", "M"},
                                                                                      {"JN2PM", "12"},
                                                                                      {"J3AM", "M"},
                                                                                      {"JN3AM", "15"},
                                                                                      {"J5AM", ""},
                                                                                      {"J6PM", ""},
                                                                                      {"J7AM", "|"}})
        EXPECT_EQ(Valeur(m, nom), QLatin1String(code)) << nom;
    // The order number and the matricule belong to the newer layout and stay empty here.
    EXPECT_TRUE(Valeur(m, "NUMORDRE").isEmpty());
    EXPECT_TRUE(Valeur(m, "MATRICULE").isEmpty());
    EXPECT_EQ(Valeur(m, "GRILLE"), marque->InfoRegistre.GRILLE_CODE);
    // Every later arrival gets its date, without the blank.
    const QTreeWidgetItem *t = Noeud(*r.Rapport, tard->GetNomPrenom());
    ASSERT_TRUE(t);
    EXPECT_EQ(Valeur(t, "DATEENTREE"), QStringLiteral("03/10/2024"));
}

// Gives four pupils one situation each: marked, arriving during October, leaving during October,
// and gone since September. The first three are unmarked pupils of the class, hence the minimum of
// 3.
TEST_F(RegistresDb, PrimaryRegisterTotalsBlankLinesArrivalsAndExits)
{
    int arrive = 0, sorti = 0, parti = 0, marqueId = 0;
    QString cle;
    {
        auto y = LoadYear();
        TClasse *k = Classe(*y, true, 3);
        ASSERT_TRUE(k);
        // The class is found again by its key after the reload. The changes below alter its
        // pupils, so a new search by criteria might settle on another class.
        cle = k->CleClasse;
        marqueId = SansMarques(*k, 0)->ELEVE_ID;
        arrive = SansMarques(*k, 1)->ELEVE_ID;
        sorti = SansMarques(*k, 2)->ELEVE_ID;
        // A pupil of another class moves into this one and left it in September.
        for (int c = 0; c < y->NbClasses() && !parti; ++c)
            if (TClasse *autre = y->GetClasse(c); autre != k && autre->NbEleves() > 1)
                parti = autre->GetEleve(0)->ELEVE_ID;
        ASSERT_TRUE(parti);
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = :sClasse, SOUS_CLASSE = :sSous, "
                           "CODE_IMPLANTATION = :sSite, GRILLE_CODE = :sGrille WHERE ELEVE_ID = :iEleve "
                           "AND ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(k->ClasseCode);
        q.ParamByName(QStringLiteral("sSous")).SetAsString(k->SousClasse);
        q.ParamByName(QStringLiteral("sSite")).SetAsString(k->CodeImplantation);
        // The moved pupil takes the code, sub-class, site and grid of his new class together, so
        // that his enrolment matches that of his classmates.
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(k->GetEleve(0)->GRILLE_CODE);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(parti);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
        // The arrival on the 12th and the exit on the 20th fall within the month, so both pupils
        // keep a line and get a remark. The exit of the 20th of September lies before it, so that
        // pupil gets no line.
        Etude(arrive, "INSCRIPTION_DATE", Day(2024, 10, 12));
        Etude(arrive, "DATE_INS_CLASSE", Day(2024, 10, 12));
        Etude(sorti, "DATE_SORTIE", Day(2024, 10, 20));
        Etude(parti, "DATE_SORTIE", Day(2024, 9, 20));
    }
    // A holiday of the primary level alone on Tuesday 8 October.
    {
        TConges conges(kYear);
        auto *c = new TConge;
        c->DATE_DEBUT = Day(2024, 10, 8);
        c->LIBELLE = QStringLiteral("Journée pédagogique");
        // Limits the holiday to the primary level. It is saved before the year is loaded, so that
        // the school's calendar takes it into account.
        c->TYPE_ENSEIGNEMENT_CONCERNE = kCongeFondamental;
        conges.Add(c);
        conges.Save();
    }
    auto ecole = LoadYear();
    TClasse *k = ecole->GetClasseByKey(cle);
    TEleve *marque = ecole->GetEleveById(marqueId);
    ASSERT_TRUE(k && marque);
    MarquesDebutOctobre(marque->ELEVE_ID);

    // The last argument selects the plain form, with one report for each class and no annex.
    TRegistresPrimaires r =
        BuildPrimaryRegister(Contexte(*ecole), {k}, Day(2024, 10, 10), Clock::Now(), false);
    ASSERT_EQ(r.Rapports.size(), 1u);
    ASSERT_EQ(r.Composite->Reports().size(), 1);
    TRapport2 &rapport = *r.Rapports.front();
    const QStringList &v = rapport.Variables();
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("MoisArticle")), QStringLiteral("D'OCTOBRE"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("Annee")), QStringLiteral("2024"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("J1")), QStringLiteral("M")); // mardi
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("J5")), QStringLiteral("S"));
    // The primary level's holiday costs its two half-days in the month's count only there.
    const int secondaire = ecole->GetNbDemiJoursMois(10);
    // The holiday is a whole Tuesday, so the primary month has two half-days fewer than the count
    // obtained without a level.
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("TOTJOMOIS")), QString::number(secondaire - 2));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("TOTJOMOISPREC")),
              QString::number(ecole->GetNbDemiJoursAvantMois(10, kCongeFondamental)));
    // The overall figure is the sum of the month and of the half-days before it, both counted for
    // the primary level.
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("TOTJOMOISGLOBAL")),
              QString::number(secondaire - 2 + ecole->GetNbDemiJoursAvantMois(10, kCongeFondamental)));

    const QTreeWidgetItem *c = rapport.Tree()->topLevelItem(0);
    EXPECT_EQ(Valeur(c, "CLASSE"), k->ClasseCode + k->SousClasse);
    // Pupils, then blank numbered lines up to 35; the pupil who left in
    // September takes no line.
    ASSERT_EQ(c->childCount(), 35);
    // Counts the lines that carry a name. The totals per day further down are derived from this
    // number, as the blank lines are no pupils.
    int eleves = 0;
    for (int i = 0; i < c->childCount(); ++i) {
        EXPECT_EQ(Valeur(c->child(i), "NUMORDRE"), QString::number(i + 1));
        eleves += !c->child(i)->text(0).isEmpty();
    }
    EXPECT_FALSE(Noeud(rapport, ecole->GetEleveById(parti)->GetNomPrenom()));
    // The 35th and last line. Even without a pupil it shows the weekend and the holiday, while
    // ordinary days stay empty.
    const QTreeWidgetItem *blanc = c->child(34);
    EXPECT_TRUE(blanc->text(0).isEmpty());
    EXPECT_EQ(Valeur(blanc, "J5AM"), QStringLiteral("W"));
    EXPECT_EQ(Valeur(blanc, "J8PM"), QStringLiteral("C"));
    EXPECT_TRUE(Valeur(blanc, "J9AM").isEmpty());

    const QTreeWidgetItem *m = Noeud(rapport, marque->GetNomPrenom());
    ASSERT_TRUE(m);
    // The codes differ from the secondary register: the letter "O" for an unjustified half-day and
    // a small "m" for a medical one, with the certificate number in a field of its own.
    EXPECT_EQ(Valeur(m, "J1AM"), QStringLiteral("O"));
    EXPECT_EQ(Valeur(m, "J2PM"), QStringLiteral("m"));
    EXPECT_EQ(Valeur(m, "JN2PM"), QStringLiteral("12"));
    EXPECT_EQ(Valeur(m, "J8AM"), QStringLiteral("C"));
    EXPECT_EQ(Valeur(m, "TotAbsEleveMoisInJus"), QStringLiteral("1"));
    EXPECT_EQ(Valeur(m, "TotAbsEleveMoisJus"), QStringLiteral("2"));
    EXPECT_EQ(Valeur(m, "TotAbsEleveMois"), QStringLiteral("3"));
    // Here a blank follows each number, whereas the newer secondary register puts one before it.
    EXPECT_EQ(Valeur(m, "NumJusEleveMois"), QStringLiteral("12 15 "));
    const int demiJours = ReportFieldValue(v, QStringLiteral("TOTJOMOIS")).toInt();
    // Presences are what remains of the month's half-days after the three absences: with a count
    // of D, the cell shows D - 3.
    EXPECT_EQ(Valeur(m, "TotPresEleveMois"), QString::number(demiJours - 3));

    const QTreeWidgetItem *a = Noeud(rapport, ecole->GetEleveById(arrive)->GetNomPrenom());
    const QTreeWidgetItem *s = Noeud(rapport, ecole->GetEleveById(sorti)->GetNomPrenom());
    ASSERT_TRUE(a && s);
    // The remark ends with a blank, which is part of the text expected.
    EXPECT_EQ(Valeur(a, "ObsEleveMois"), QStringLiteral("Arrivé le 12 octobre "));
    EXPECT_EQ(Valeur(s, "ObsEleveMois"), QStringLiteral("Sorti le 20 octobre "));
    EXPECT_EQ(Valeur(a, "J11AM"), QStringLiteral("-"));

    // Per day: on the 1st and 2nd only our pupil is absent (the demo's weeks begin on the 7th).
    EXPECT_EQ(Valeur(c, "TOTABSAM1"), QStringLiteral("1"));
    EXPECT_EQ(Valeur(c, "TOTABSPM1"), QStringLiteral("0"));
    EXPECT_EQ(Valeur(c, "TOTABSPM2"), QStringLiteral("1"));
    // Every pupil but the one who arrives later is present or absent on the 1st.
    EXPECT_EQ(Valeur(c, "TOTPRESPM1"), QString::number(eleves - 1));
    // One pupil has not arrived yet and another is absent that morning, so two are taken off. The
    // pupil who leaves on the 20th still counts on the 1st.
    EXPECT_EQ(Valeur(c, "TOTPRESAM1"), QString::number(eleves - 2));
    // The primary holiday counts nobody; days after today get no totals.
    EXPECT_EQ(Valeur(c, "TOTPRESAM8"), QStringLiteral("0"));
    // Adds up the pupils' own cells, so the class totals are checked against the lines printed and
    // not against a fixed number.
    int presences = 0, justifiees = 0;
    for (int i = 0; i < eleves; ++i) {
        presences += Valeur(c->child(i), "TotPresEleveMois").toInt();
        justifiees += Valeur(c->child(i), "TotAbsEleveMoisJus").toInt();
    }
    EXPECT_EQ(Valeur(c, "TotPresClasseMois"), QString::number(presences));
    EXPECT_EQ(Valeur(c, "TotAbsClasseMoisJus"), QString::number(justifiees));
}

// Sets a nursery class beside a primary one in a single call, with one justified morning in each,
// to show that the codes and totals depend on the level of the class.
TEST_F(RegistresDb, NurseryClassPrintsAbsencesAsOAndExclusionAsEx)
{
    // The model is added before the year is loaded, so that the school knows it when the register
    // looks for the code of the half-day.
    const int exclu = AddModel(QStringLiteral("Exclusion"), 0, QStringLiteral("x"), true);
    auto ecole = LoadYear();
    TClasse *m1 = Classe(*ecole, true, 1, QStringLiteral("M1"));
    // Without a code the search passes over M1 and M2, so this is a primary class and not the one
    // above.
    TClasse *p = Classe(*ecole, true, 1);
    ASSERT_TRUE(m1 && p);
    TEleve *petit = SansMarques(*m1);
    TEleve *grand = SansMarques(*p);
    AddPeriods(petit->ELEVE_ID, Day(2024, 10, 2), {1, 2, 3}, kAbsent, AddJustification(medical, 4));
    AddPeriods(grand->ELEVE_ID, Day(2024, 10, 2), {1, 2, 3}, kAbsent, AddJustification(exclu));

    TRegistresPrimaires r =
        BuildPrimaryRegister(Contexte(*ecole), {m1, p}, Day(2024, 10, 1), Clock::Now(), false);
    // One report for each class, in the order in which the classes were passed: index 0 is the
    // nursery class and index 1 the primary one.
    ASSERT_EQ(r.Rapports.size(), 2u);
    const QTreeWidgetItem *n = Noeud(*r.Rapports[0], petit->GetNomPrenom());
    ASSERT_TRUE(n);
    EXPECT_EQ(Valeur(n, "J2AM"), QStringLiteral("O"));
    // The certificate has number 4, but a nursery register prints neither numbers nor totals, only
    // the "O".
    EXPECT_TRUE(Valeur(n, "JN2AM").isEmpty());
    EXPECT_EQ(Valeur(n, "J5AM"), QStringLiteral("W"));
    EXPECT_TRUE(Valeur(n, "TotPresEleveMois").isEmpty());
    EXPECT_TRUE(Valeur(r.Rapports[0]->Tree()->topLevelItem(0), "TotPresClasseMois").isEmpty());

    const QTreeWidgetItem *g = Noeud(*r.Rapports[1], grand->GetNomPrenom());
    ASSERT_TRUE(g);
    EXPECT_EQ(Valeur(g, "J2AM"), QStringLiteral("Ex"));
    // An exclusion is recorded through a justification model, so it counts as justified although
    // its code is "Ex".
    EXPECT_EQ(Valeur(g, "TotAbsEleveMoisJus"), QStringLiteral("1"));
    EXPECT_EQ(Valeur(g, "TotAbsEleveMoisInJus"), QStringLiteral("0"));
}

// Passing true as last argument asks for the variant. Its class report has other line counts and
// codes than the plain form, and an annex follows it.
TEST_F(RegistresDb, VariantAnnexListsTheNumberedHalfDays)
{
    auto ecole = LoadYear();
    TClasse *k = Classe(*ecole, true, 2);
    ASSERT_TRUE(k);
    TEleve *marque = SansMarques(*k);
    MarquesDebutOctobre(marque->ELEVE_ID);
    TRegistresPrimaires r = BuildPrimaryRegister(Contexte(*ecole), {k}, Day(2024, 10, 1), Clock::Now(), true);
    ASSERT_EQ(r.Rapports.size(), 2u) << "the class report, then its annex";
    ASSERT_EQ(r.Composite->Reports().size(), 2);
    const QTreeWidgetItem *c = r.Rapports[0]->Tree()->topLevelItem(0);
    // 36 numbered lines, then one more without number.
    ASSERT_EQ(c->childCount(), 37);
    // Index 35 is the 36th line and the last with a number. The line after it has none, and its
    // weekend cells hold "C" where the plain register prints "W".
    EXPECT_EQ(Valeur(c->child(35), "NUMORDRE"), QStringLiteral("36"));
    EXPECT_TRUE(Valeur(c->child(36), "NUMORDRE").isEmpty());
    EXPECT_EQ(Valeur(c->child(36), "J5AM"), QStringLiteral("C"));
    const QTreeWidgetItem *m = Noeud(*r.Rapports[0], marque->GetNomPrenom());
    // The same marks give 3 in the plain form. The variant shows 2 here and leaves the justified
    // total empty.
    EXPECT_EQ(Valeur(m, "TotAbsEleveMois"), QStringLiteral("2"));
    EXPECT_TRUE(Valeur(m, "TotAbsEleveMoisJus").isEmpty());

    TRapport2 &annexe = *r.Rapports[1];
    EXPECT_EQ(ReportFieldValue(annexe.Variables(), QStringLiteral("AnneeScolaire")),
              QStringLiteral("2024 - 2025"));
    ASSERT_EQ(annexe.Tree()->topLevelItemCount(), 1);
    // Pupils without a numbered half-day are left out.
    EXPECT_FALSE(Noeud(annexe, SansMarques(*k, 1)->GetNomPrenom()));
    const QTreeWidgetItem *p = Noeud(annexe, marque->GetNomPrenom());
    ASSERT_TRUE(p);
    // The afternoon of the 2nd under number 12 and the morning of the 3rd under number 15. The
    // unjustified morning of the 1st has no number and is not listed.
    ASSERT_EQ(p->childCount(), 2);
    EXPECT_EQ(Valeur(p->child(0), "DateAbs"), QStringLiteral("mercredi 2 octobre"));
    EXPECT_EQ(Valeur(p->child(0), "Justificatif"), QStringLiteral("Certificat médical"));
    EXPECT_EQ(Valeur(p->child(0), "Observation"), QStringLiteral("Justificatif n°12"));
    EXPECT_EQ(Valeur(p->child(1), "DateAbs"), QStringLiteral("jeudi 3 octobre"));
}

// Checks every line of a class against the pupil objects. The expected order comes from
// ElevesClasseParInscription, so the test compares the register with that function and not with
// fixed names.
TEST_F(RegistresDb, EnrolledRegisterLinesTitularsAndBlanks)
{
    auto ecole = LoadYear();
    TClasse *k = Classe(*ecole, false, 3);
    ASSERT_TRUE(k);
    std::unique_ptr<TRapport2> r =
        BuildEnrolledRegister(*ecole, {k}, TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    const QStringList &v = r->Variables();
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("NomEcole")), QStringLiteral("Athénée"));
    EXPECT_EQ(ReportFieldValue(v, QStringLiteral("DateDocument")), QStringLiteral("15 janvier 2025 - 10:05"));
    ASSERT_EQ(r->Tree()->topLevelItemCount(), 1);
    const QTreeWidgetItem *c = r->Tree()->topLevelItem(0);
    EXPECT_EQ(c->text(0), k->GetLibelle());
    const QList<TEleve *> eleves = ElevesClasseParInscription(*ecole, k->ClasseCode, k->SousClasse);
    // At least 31 lines are printed, and a larger class gets as many as it has pupils.
    ASSERT_EQ(c->childCount(), std::max<int>(31, int(eleves.size())));
    for (int i = 0; i < c->childCount(); ++i) {
        const QTreeWidgetItem *l = c->child(i);
        EXPECT_EQ(Valeur(l, "NumOrdre"), QString::number(i + 1));
        // Lines past the last pupil keep their number but hold no name. Leaving the loop body here
        // also keeps the index within the list of pupils.
        if (i >= eleves.size()) {
            EXPECT_TRUE(l->text(0).isEmpty());
            EXPECT_TRUE(Valeur(l, "Nom").isEmpty());
            continue;
        }
        TEleve *e = eleves.at(i);
        EXPECT_EQ(l->text(0), e->GetNomPrenom());
        EXPECT_EQ(Valeur(l, "Nom"), e->NOM);
        const int sexe = e->GetInfo().Sexe;
        // Any value other than 1 or 2 leaves the cell empty.
        EXPECT_EQ(Valeur(l, "Sexe"), sexe == 1   ? QStringLiteral("M")
                                     : sexe == 2 ? QStringLiteral("F")
                                                 : QString());
        // The place of birth comes before the date in this cell, so only the end is compared.
        EXPECT_TRUE(Valeur(l, "LieuDateNaissance").endsWith(FormatDateShort(e->NAISSANCE_DATE)));
        QString titulaire = e->GetTitulaire() ? e->GetTitulaire()->GetFullName() : QString();
        // A second titular is added to the same cell after " / ", and the cell holds one name when
        // there is none.
        if (e->GetCotitulaire())
            titulaire += QStringLiteral(" / ") + e->GetCotitulaire()->GetFullName();
        EXPECT_EQ(Valeur(l, "Titulaire"), titulaire);
    }
}

// Goes one step further than the tree: the report is prepared, and the values seen by its bands
// are compared with the same marks as before.
TEST_F(RegistresDb, ReportWalkOfTheNewerRegister)
{
    auto ecole = LoadYear();
    TClasse *k = Classe(*ecole, false, 3);
    TEleve *marque = SansMarques(*k);
    MarquesDebutOctobre(marque->ELEVE_ID);
    TRegistreConstruit r = BuildAttendanceRegister(Contexte(*ecole), {k}, Day(2024, 10, 1), Clock::Now());
    ASSERT_TRUE(r.Rapport);
    // Recording has to be on before Prepare, since the steps read below are those of that run.
    r.Rapport->Walk().SetEnabled(true);
    ASSERT_TRUE(r.Rapport->Report().Prepare()) << r.Rapport->Report().ErrorText().toStdString();
    EXPECT_FALSE(r.Rapport->Report().Pages().empty());
    // One step of the master band for each class. It carries the class fields and also the day
    // headings of the register.
    const auto classes = r.Rapport->Walk().StepsOf(QStringLiteral("MasterData1"));
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].Value(QStringLiteral("CLASSE")), k->ClasseCode);
    EXPECT_EQ(classes[0].Value(QStringLiteral("J1")), QStringLiteral("Ma"));
    EXPECT_EQ(classes[0].Value(QStringLiteral("JJ27")), QStringLiteral("31"));
    const auto lignes = r.Rapport->Walk().StepsOf(QStringLiteral("DetailData1"));
    // One step of the detail band for each pupil line of the tree, so a line lost or printed twice
    // changes the count.
    ASSERT_EQ(lignes.size(), r.Rapport->Tree()->topLevelItem(0)->childCount());
    // The marked pupil's checks sit inside a condition. This flag makes the test fail if his line
    // is not met, where they would simply be skipped.
    bool vu = false;
    for (int i = 0; i < lignes.size(); ++i) {
        EXPECT_EQ(lignes[i].Value(QStringLiteral("NumOrdre")), QString::number(i + 1));
        if (lignes[i].Value(QStringLiteral("Nom")) == marque->GetNomMajuscule()) {
            vu = true;
            EXPECT_EQ(lignes[i].Value(QStringLiteral("J1AM")), QStringLiteral("0"));
            EXPECT_EQ(lignes[i].Value(QStringLiteral("J2PM")), QStringLiteral("M"));
            EXPECT_EQ(lignes[i].Value(QStringLiteral("Observation")), QStringLiteral(" 12 15"));
        }
    }
    EXPECT_TRUE(vu);
    // Every template of the folder loads.
    for (const QString &nom :
         {QStringLiteral("RegistreProEco24Col"), QStringLiteral("RegistreProEco25Col"),
          QStringLiteral("RegistreProEco26Col"), QStringLiteral("RegistreProEco27Col"),
          QStringLiteral("Registre2022"), QStringLiteral("RegistrePrimaire2"),
          QStringLiteral("RegistrePrimaireAnnexe"), QStringLiteral("RegistreEleveInscrit")}) {
        // The four column layouts differ in the number of day columns: a month of 28 days with
        // four whole weekends needs 24, and one of 31 days with four needs 27. The error text
        // tells which template could not be read.
        TReportTemplate t;
        QString erreur;
        EXPECT_TRUE(ReadReportTemplate(ModeleRegistre(nom), nom, t, &erreur)) << erreur.toStdString();
        EXPECT_EQ(t.name, nom);
    }
}

} // namespace
