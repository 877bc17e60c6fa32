// Behaviour reports without windows: the wizard's pages and summary, the
// recorded fact, the head's list and report text, the platform's reports
// and the resending of refused validations, the teacher's recap rows.
#include "discipline/RapportsDiscipline.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/tests/RandomInputs.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_Discipline.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/tests/FausseSynchroDiscipline.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <memory>

namespace {

// Work done in a constructor so that it can serve as a base class: bases are built before members,
// so both schemas are registered before the fixture's TestDataModule and school rows come into
// being.
struct SchemaRapports
{
    SchemaRapports()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

TDateTime RJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Lets a test compare what a reader would see instead of the markup: the HTML is laid out by
// QTextDocument, entities are decoded, and each paragraph or line break becomes one list entry. An
// empty paragraph comes out as an empty string, which HeadsReportText counts on.
QStringList LignesTexte(const QString &html)
{
    QTextDocument d;
    d.setHtml(html);
    return d.toPlainText().split(QLatin1Char('\n'));
}

// SchemaRapports stands first among the bases and has to stay a base: as a member declared after
// `env` it would register the schemas too late. Each test gets a new fixture object, and so its
// own `env` and `school`.
class RapportsDiscipline : private SchemaRapports, public ::testing::Test
{
protected:
    // The year 2024 matches the one given to BuildSchoolFixture, and the tests' dates fall in
    // autumn 2024; a fact dated 2019 is refused by the register. The caller owns the school and
    // keeps it in a local for the whole test, as the pupils are reached through raw pointers.
    std::unique_ptr<TEcole> Ecole() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    // A report of a teacher (prof > 0) or of a user, awaiting the head unless `valide`.
    int Rapport(int eleve, TDateTime jour, int prof, const QString &codeUser = {}, bool valide = false,
                const QString &resume = QStringLiteral("Fait"))
    {
        // The fact is inserted first and its author and validation are set by a second statement,
        // straight in the table, so no right or register rule comes into play. `resume` fills two
        // of the fields.
        const int id = AddDisciplineFact({eleve, jour, TDateTime(), resume, resume, QString(), QString(),
                                          QStringLiteral("M. Lenoir"), QString(), QString()});
        // The three-argument arg() replaces %1 to %3 in one pass and leaves %4 for the identifier.
        // With prof = 0 and no user code both author columns are NULL, which makes a plain fact
        // and not a report.
        ExecSql(QStringLiteral(
                    "UPDATE FAIT_DISCIPLINE SET PROF_ID = %1, CODE_USER = %2, VALIDATION_PROVISEUR = %3 "
                    "WHERE FAIT_ID = %4")
                    .arg(prof ? QString::number(prof) : QStringLiteral("NULL"),
                         codeUser.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(codeUser),
                         valide ? QStringLiteral("'2024-12-01 10:00:00'") : QStringLiteral("NULL"))
                    .arg(id));
        return id;
    }
    // A query that returns no row has to read as 0 here; the duplicate check on the damaged files
    // depends on it, since its GROUP BY ... HAVING gives no row when all is well.
    static int Scalaire(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are built in declaration order, so `env` must stay above `school`, whose initialiser
    // writes the pupils and teachers. FortyPupilLimit reads studentIds up to index 44, so the
    // fixture must hold at least 45 pupils.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({50, 0, 2024});
};

// One page per visible category with kinds, whatever its identifier; the
// kinds in list order; an empty or a hidden category gives no page.
TEST_F(RapportsDiscipline, PagesFollowVisibleCategoriesWithKinds)
{
    {
        // This list lives in its own block and a second one is built after the table has been
        // changed, so the later pages come from a list that has seen the new rows.
        TListeFaitsCommis seed;
        const QList<TPageFaitsCommis> pages = PagesFaitsCommis(seed);
        // Fatal on purpose: at(i) in the loop below is out of range if fewer than six pages come
        // back.
        ASSERT_EQ(pages.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pages.at(i).CategorieId, i + 1);
        int kinds = 0;
        for (const TPageFaitsCommis &p : pages)
            kinds += int(p.Faits.size());
        EXPECT_EQ(kinds, 41);
    }
    // Category 200 has no row naming it as parent, so it must yield no page although it is
    // visible.
    ExecSql(QStringLiteral("INSERT INTO FAITS_COMMIS (FAIT_ID, LIBELLE, PARENT_ID, FLG_VISIBLE) VALUES "
                           "(200, 'Catégorie vide', NULL, 1)"));
    ExecSql(QStringLiteral("INSERT INTO FAITS_COMMIS (FAIT_ID, LIBELLE, PARENT_ID, FLG_VISIBLE) VALUES "
                           "(201, 'Harcèlement en ligne', NULL, 1)"));
    // The kind's FLG_VISIBLE is NULL, not 1, and the kind is still expected on its page: NULL does
    // not hide it.
    ExecSql(QStringLiteral("INSERT INTO FAITS_COMMIS (FAIT_ID, LIBELLE, PARENT_ID, FLG_VISIBLE) VALUES "
                           "(202, 'Messages insultants', 201, NULL)"));
    // Only the category row is hidden. Its kinds keep their own flags, yet the whole page has to
    // go.
    ExecSql(QStringLiteral("UPDATE FAITS_COMMIS SET FLG_VISIBLE = 0 WHERE FAIT_ID = 3"));
    TListeFaitsCommis liste;
    const QList<TPageFaitsCommis> pages = PagesFaitsCommis(liste);
    QList<int> ids;
    for (const TPageFaitsCommis &p : pages)
        ids << p.CategorieId;
    // Of the eight categories now stored, 3 drops out as hidden and 200 as empty. Identifier 201
    // lies well outside the run 1 to 6, which shows that pages do not depend on a fixed numbering.
    EXPECT_EQ(ids, (QList<int>{1, 2, 4, 5, 6, 201}));
    EXPECT_EQ(pages.last().Libelle, QStringLiteral("Harcèlement en ligne"));
    EXPECT_EQ(pages.last().Faits, QStringList{QStringLiteral("Messages insultants")});
}

// The summary's lines: urgency, headings for one and several kinds, the
// place line, the sanction only when chosen, the annex count.
TEST_F(RapportsDiscipline, SummaryLinesFollowWhatWasChosen)
{
    // Only the fields common to all the cases are set. Urgency and kind of fact stay at their
    // defaults, and the third case relies on this: a choice not made prints no line, whereas the
    // value 0 prints "Non urgent" or "Fait isolé".
    TRapportSaisi base;
    base.Nom = QStringLiteral("Dupont");
    base.Prenom = QStringLiteral("Léa");
    base.Classe = QStringLiteral("3G A");
    base.DateFait = RJour(2024, 10, 8);
    // `saisie` fills in a copy of the base report. Both lists are matched against whole lines, not
    // parts of lines, so an entry must be spelled exactly as the full line, trailing space
    // included.
    struct Cas
    {
        const char *nom;
        std::function<void(TRapportSaisi &)> saisie;
        QStringList presentes;
        QStringList absentes;
    };
    const QList<Cas> cas{
        {"one kind, urgent, isolated",
         [](TRapportSaisi &r) {
             // Urgency 1 prints "URGENT" and kind 0 prints "Fait isolé". A single ticked kind
             // takes the singular heading, on a line apart from the kind itself.
             r.Urgence = 1;
             r.TypeFait = 0;
             r.Faits = {QStringLiteral("Bavardage")};
         },
         {QStringLiteral("URGENT"), QStringLiteral("Concernant : Léa DUPONT, classe 3G A"),
          QStringLiteral("Date des faits : mardi 8 octobre 2024"),
          QStringLiteral("Caractéristiques des faits : Fait isolé"), QStringLiteral("Fait relevé :"),
          QStringLiteral("Bavardage")},
         {QStringLiteral("Faits relevés : "), QStringLiteral("Sanction proposée : ")}},
        {"two kinds, a course and a room, a sanction",
         [](TRapportSaisi &r) {
             // Here 0 is a choice made, so "Non urgent" must appear. Two ticked kinds switch the
             // heading to the plural, and the course and the room share one line.
             r.Urgence = 0;
             r.TypeFait = 1;
             r.Cours = QStringLiteral("Français");
             r.Local = QStringLiteral("B12");
             r.Faits = {QStringLiteral("Bavardage"), QStringLiteral("Insolence")};
             r.SanctionProposee = QStringLiteral("Retenue");
         },
         {QStringLiteral("Non urgent"), QStringLiteral("Durant le cours de : Français dans le local : B12"),
          QStringLiteral("Caractéristiques des faits : Faits répétés"), QStringLiteral("Faits relevés : "),
          QStringLiteral("Insolence"), QStringLiteral("Sanction proposée : Retenue")},
         {QStringLiteral("Fait relevé :"), QStringLiteral("URGENT")}},
        {"description only, room only, annexes, blank work",
         [](TRapportSaisi &r) {
             // With no course the place line changes its wording to "Dans le local". No kind is
             // ticked, so neither heading is printed and the description stands alone.
             r.Local = QStringLiteral("Cour");
             r.Description = QStringLiteral("A jeté une chaise");
             // Three blanks count as nothing entered: the line for the proposed work must not
             // appear with an empty value.
             r.TravailPropose = QStringLiteral("   ");
             r.NbAnnexes = QStringLiteral("3");
             r.Annexe = QStringLiteral("Photos");
         },
         {QStringLiteral("Dans le local : Cour"),
          QStringLiteral("Description synthétique des faits : A jeté une chaise"),
          QStringLiteral("3 annexes : Photos")},
         {QStringLiteral("Non urgent"), QStringLiteral("Caractéristiques des faits : Fait isolé"),
          QStringLiteral("Travail proposé : "), QStringLiteral("Fait relevé :")}},
        {"one annex",
         [](TRapportSaisi &r) {
             // The count is typed text, and "1" selects the singular "1 annexe" where "3" above
             // gives "3 annexes".
             r.NbAnnexes = QStringLiteral("1");
             r.Annexe = QStringLiteral("Copie");
             r.TravailPropose = QStringLiteral("Copier le règlement");
         },
         {QStringLiteral("1 annexe : Copie"), QStringLiteral("Travail proposé : Copier le règlement")},
         {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from a copy, so what one case enters cannot show up in the next.
        TRapportSaisi r = base;
        c.saisie(r);
        const QStringList lignes = LignesTexte(ResumeRapportHtml(r));
        EXPECT_EQ(lignes.first(), QStringLiteral("Rapport de comportement"));
        for (const QString &l : c.presentes)
            EXPECT_TRUE(lignes.contains(l)) << l.toStdString() << "\n" << lignes.join('\n').toStdString();
        for (const QString &l : c.absentes)
            EXPECT_FALSE(lignes.contains(l)) << l.toStdString();
    }
}

// The recorded fact: the ticked kinds one per CR LF line, the detail with
// the description, an empty proposal for the first item; an annex count
// that is not a whole number is refused and the fact keeps its count.
TEST_F(RapportsDiscipline, RecordedFactTakesThePagesAndRefusesAPartialAnnexCount)
{
    // The same entry serves twice: first complete and valid, then with only its annex count
    // spoiled, so that the count is the one reason left for a refusal.
    TRapportSaisi r;
    r.DateFait = RJour(2024, 10, 8);
    r.Urgence = 1;
    r.TypeFait = 1;
    r.Faits = {QStringLiteral("Bavardage"), QStringLiteral("Insolence")};
    r.Description = QStringLiteral("En classe");
    r.NbAnnexes = QStringLiteral("2");
    TFaitDiscipline f;
    QString message;
    // The third argument is the day of sending, one day after the facts, so that a mix-up between
    // the two dates would show in DateEnvoi.
    ASSERT_TRUE(RemplitFaitRapport(f, r, RJour(2024, 10, 9), message)) << message.toStdString();
    // Each kind ends with CR LF, the last one too. The detail adds one more CR LF before the
    // description, which gives the blank line between "Insolence" and "En classe".
    EXPECT_EQ(f.FaitsCommis, QStringLiteral("Bavardage\r\nInsolence\r\n"));
    EXPECT_EQ(f.GetDetail(), QStringLiteral("Bavardage\r\nInsolence\r\n\r\nEn classe"));
    EXPECT_EQ(f.DescSynthetique, QStringLiteral("En classe"));
    EXPECT_EQ(f.TypeFait, 1);
    // The report's type comes from the urgency entered, while TypeFait is carried over from the
    // field of the same name.
    EXPECT_EQ(f.TypeRapport, 1);
    EXPECT_EQ(f.NbAnnexes, 2);
    EXPECT_TRUE(f.SanctionProposee.isEmpty());
    EXPECT_EQ(f.DateEnvoi, RJour(2024, 10, 9));

    for (const char *texte : {"1.5", "2.", "-1"}) {
        SCOPED_TRACE(texte);
        TFaitDiscipline g;
        // A value that differs from both the default and the text being tried, so that a count
        // written before the refusal would be noticed.
        g.NbAnnexes = 4;
        r.NbAnnexes = QString::fromLatin1(texte);
        QString m;
        EXPECT_FALSE(RemplitFaitRapport(g, r, RJour(2024, 10, 9), m));
        EXPECT_FALSE(m.isEmpty());
        EXPECT_EQ(g.NbAnnexes, 4);
        // -1 is the mark for text that is not a valid count. It cannot be confused with a real
        // count because negative numbers are refused as well, and blank text gives 0.
        EXPECT_EQ(NombreAnnexes(r.NbAnnexes), -1);
    }
    EXPECT_EQ(NombreAnnexes(QStringLiteral("")), 0);
    // Blanks around the digits are tolerated; a sign, a point or a fraction is not.
    EXPECT_EQ(NombreAnnexes(QStringLiteral(" 12 ")), 12);
}

// Pupils ordered by facts since their last sanction (most first), then the
// others with "-"; every report of a pupil listed with the same count; a
// validated fact or one without author is no report.
TEST_F(RapportsDiscipline, ReportsAwaitingValidationInOrderWithTheirCounts)
{
    auto ecole = Ecole();
    const int prof = school.teacherIds.at(0);
    const int a = school.studentIds.at(0), b = school.studentIds.at(1), c = school.studentIds.at(2);
    // a: sanctioned in October, two facts since; b: never sanctioned, three facts.
    const int sanctionne = Rapport(a, RJour(2024, 10, 1), prof, {}, true);
    AddDisciplineSanction(sanctionne, QStringLiteral("Retenue"), 0);
    const int a1 = Rapport(a, RJour(2024, 10, 20), prof);
    // Written by a user and not by a teacher: a user code alone is enough to make a fact a report.
    const int a2 = Rapport(a, RJour(2024, 11, 5), 0, QStringLiteral("SECR"));
    Rapport(b, RJour(2024, 10, 2), prof);
    Rapport(b, RJour(2024, 10, 3), prof);
    Rapport(b, RJour(2024, 10, 4), prof);
    Rapport(c, RJour(2024, 10, 5), 0); // no author: a plain fact
    // Starts as the opposite of the expected answer, which shows that the call itself writes the
    // flag when the limit is not reached.
    bool plus = true;
    const QList<TRapportAValider> r = ChargeRapportsAValider(ecole.get(), 40, plus);
    EXPECT_FALSE(plus);
    QStringList vus;
    for (const TRapportAValider &x : r)
        vus << QStringLiteral("%1:%2:%3").arg(x.Eleve->ELEVE_ID).arg(x.Fait->Id).arg(x.NombreSanction);
    // Five rows: three for `b` and two for `a`. The sanctioned fact is validated and the one of
    // `c` has no author. The check is fatal because the lines below index up to 4.
    ASSERT_EQ(r.size(), 5) << vus.join(' ').toStdString();
    // `b` comes first with 3 facts against 2 for `a`. Each of the three rows repeats the pupil's
    // total, not a running number.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.at(i).Eleve->ELEVE_ID, b);
        EXPECT_EQ(r.at(i).NombreSanction, QStringLiteral("3"));
    }
    EXPECT_EQ(r.at(3).Eleve->ELEVE_ID, a);
    // The order of one pupil's own reports is left open here, so the two identifiers are sorted
    // before they are compared.
    QList<int> faitsA{r.at(3).Fait->Id, r.at(4).Fait->Id};
    std::sort(faitsA.begin(), faitsA.end());
    EXPECT_EQ(faitsA, (QList<int>{a1, a2}));
    EXPECT_EQ(r.at(3).NombreSanction, QStringLiteral("2"));
}

// 45 pupils with reports: 40 listed and "plus de " in the count; 40 exactly
// sets no flag.
TEST_F(RapportsDiscipline, FortyPupilLimit)
{
    auto ecole = Ecole();
    const int prof = school.teacherIds.at(0);
    // One report for each pupil, so that rows and pupils can be counted alike. The modulo keeps
    // the day within October: i = 27 gives the 28th, i = 28 starts again at the 1st and i = 44
    // gives the 17th.
    for (int i = 0; i < 45; ++i)
        Rapport(school.studentIds.at(i), RJour(2024, 10, 1 + i % 28), prof);
    bool plus = false;
    QList<TRapportAValider> r = ChargeRapportsAValider(ecole.get(), 40, plus);
    EXPECT_EQ(r.size(), 40);
    EXPECT_TRUE(plus);
    EXPECT_EQ(TexteNombreRapports(int(r.size()), plus),
              QStringLiteral("Il reste plus de 40 rapports à traiter"));
    // The limit now equals the number of pupils. `plus` is still true from the call before, so
    // this also shows that it is reset when nobody is left out.
    r = ChargeRapportsAValider(ecole.get(), 45, plus);
    EXPECT_EQ(r.size(), 45);
    EXPECT_FALSE(plus);

    // The wording has four forms: none left, the singular, the plural, and the plural with "plus
    // de" when the list was cut at the limit.
    struct Cas
    {
        int n;
        bool plus;
        const char *texte;
    };
    for (const Cas &c :
         {Cas{0, false, "Tous les rapports ont été traités"}, Cas{1, false, "Il reste 1 rapport à traiter"},
          Cas{2, false, "Il reste 2 rapports à traiter"},
          Cas{40, true, "Il reste plus de 40 rapports à traiter"}})
        EXPECT_EQ(TexteNombreRapports(c.n, c.plus), QString::fromUtf8(c.texte));
}

// The head's report text, line by line.
TEST_F(RapportsDiscipline, HeadsReportText)
{
    auto ecole = Ecole();
    TEleve *e = ecole->GetEleveById(school.studentIds.at(0));
    ASSERT_NE(e, nullptr);
    // Built in memory only; the text is made from the pupil and this object, with no row stored
    // for the fact.
    TFaitDiscipline f;
    f.NomProfesseur = QStringLiteral("LENOIR Marc");
    f.TypeRapport = 1;
    // The head's text says "Faits isolés" in the plural for 0, where the wizard's summary says
    // "Fait isolé". The two wordings are checked separately and must not be merged.
    f.TypeFait = 0;
    f.Cours = QStringLiteral("Math");
    f.DateFait = RJour(2024, 10, 8);
    // The blank line inside the detail has to survive: it becomes the empty entry between
    // "Bavardage" and "En classe" in the expected lines.
    f.SetDetail(QStringLiteral("Bavardage\r\n\r\nEn classe"));
    f.SanctionProposee = QStringLiteral("Retenue");
    f.NbAnnexes = 2;
    f.Annexe = QStringLiteral("Photos");
    const QStringList lignes = LignesTexte(TexteRapportProviseur(*e, f));
    const QString concerne = QStringLiteral("Concernant : ") + e->GetNomMajuscule() + QLatin1Char(' ') +
                             e->PRENOM + QStringLiteral(", classe ") + e->Classe->GetLibelle();
    // The whole text is compared, so the empty strings matter as much as the others. The line for
    // the course ends with a blank because a course is given without a room.
    const QStringList attendu{QStringLiteral("Rapport de comportement"),
                              QString(),
                              QStringLiteral("URGENT"),
                              QString(),
                              QStringLiteral("Rédigé par : LENOIR Marc"),
                              QString(),
                              concerne,
                              QString(),
                              QStringLiteral("Durant le cours de : Math "),
                              QStringLiteral("Date des faits : mardi 8 octobre 2024"),
                              QStringLiteral("Caractéristiques des faits : Faits isolés"),
                              QString(),
                              QStringLiteral("Faits relevés : Bavardage"),
                              QString(),
                              QStringLiteral("En classe"),
                              QString(),
                              QStringLiteral("Sanction proposée : Retenue"),
                              QString(),
                              QStringLiteral("2 annexes : Photos")};
    EXPECT_EQ(lignes, attendu) << lignes.join('|').toStdString();
}

// The platform's reports become facts awaiting the head; a report received
// twice, or already held, makes one fact; a pupil not in the year is
// skipped; a bad date_fait takes date_insert; entities are decoded.
TEST_F(RapportsDiscipline, PlatformReportsBecomeFactsOnce)
{
    auto ecole = Ecole();
    const int e1 = school.studentIds.at(0), e2 = school.studentIds.at(1);
    const int prof = school.teacherIds.at(0);
    // Gives the second pupil a report that already bears platform identifier 77. The update goes
    // by pupil, so this must stay his only fact for the count of 77 to remain 1.
    Rapport(e2, RJour(2024, 9, 20), prof);
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 77 WHERE ELEVE_ID = %1").arg(e2));
    // Five elements although record_count says 4. 501 comes twice and counts once, 77 is already
    // held, 502 names an unknown pupil, and 503 has an unusable date and an unknown teacher but is
    // still kept: two facts added.
    const QByteArray xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<discipline record_count=\"4\">"
            "<r eleve=\"%1\" id=\"501\" professeur=\"%3\" date_fait=\"2024-10-08\" date_insert=\"2024-10-09 "
            "08:00:00\" "
            "local=\"B12\" cours=\"Math\" fait_commis=\"Insulte &amp; menace &lt;grave&gt;\" type_fait=\"2\" "
            "type_rapport=\"1\" id_sanction=\"999999\" travail_propose=\"Lettre\"/>"
            "<r eleve=\"%1\" id=\"501\" professeur=\"%3\" date_fait=\"2024-10-08\" fait_commis=\"Doublon\"/>"
            "<r eleve=\"%2\" id=\"77\" professeur=\"%3\" date_fait=\"2024-10-08\" fait_commis=\"Déjà là\"/>"
            "<r eleve=\"999999\" id=\"502\" professeur=\"%3\" date_fait=\"2024-10-08\" "
            "fait_commis=\"Inconnu\"/>"
            "<r eleve=\"%1\" id=\"503\" professeur=\"424242\" date_fait=\"0000-00-00\" "
            "date_insert=\"2024-11-12 10:11:12\" fait_commis=\"Sans date\" type_fait=\"1\" "
            "type_rapport=\"2\"/>"
            "</discipline>")
            .arg(e1)
            .arg(e2)
            .arg(prof)
            .toUtf8();
    // The callback keeps every step so that both ends can be checked: the analysis starts at 1 of
    // 100, and the processing ends at 5 of 5, following the elements present and not the announced
    // 4.
    QList<std::pair<int, int>> progres;
    QStringList details;
    const int ajoutes = IntegreRapportsDiscipline(
        ecole.get(), xml, [&](const QString &detail, const QString &titre, int p, int m) {
            progres.append({p, m});
            details << detail + QLatin1Char('/') + titre;
        });
    EXPECT_EQ(details.first(), QStringLiteral("Analyse des rapports reçus/Réception des rapports"));
    EXPECT_EQ(details.last(), QStringLiteral("Traitement des rapports reçus/Réception des rapports"));
    EXPECT_EQ(ajoutes, 2);
    EXPECT_EQ(progres.first(), (std::pair<int, int>(1, 100)));
    EXPECT_EQ(progres.last(), (std::pair<int, int>(5, 5)));
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV = 501")), 1);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV = 77")), 1);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV = 502")), 0);

    TEleve *e = ecole->GetEleveById(e1);
    // Released before it is asked for again, so that the checks below do not rest on a register
    // held since before the import.
    e->ReleaseRegistreDiscipline();
    TRegistreDiscipline *reg = e->GetRegistreDiscipline();
    // The facts are found by platform identifier because the order in the register is not
    // something this test should depend on.
    TFaitDiscipline *premier = nullptr, *sansDate = nullptr;
    for (int i = 0; i < reg->Count(); ++i) {
        if (reg->GetItem(i)->IdLmv == 501)
            premier = reg->GetItem(i);
        if (reg->GetItem(i)->IdLmv == 503)
            sansDate = reg->GetItem(i);
    }
    ASSERT_NE(premier, nullptr);
    ASSERT_NE(sansDate, nullptr);
    EXPECT_EQ(premier->GetDetail(), QStringLiteral("Insulte & menace <grave>"));
    EXPECT_EQ(premier->ProfID, prof);
    EXPECT_FALSE(premier->NomProfesseur.isEmpty());
    EXPECT_EQ(premier->DateFait, RJour(2024, 10, 8));
    // The platform's codes are not stored as they come: type_fait 2 becomes 0 and 1 stays 1, and
    // type_rapport follows the same pattern, as the second report shows with its 2 read as 0.
    EXPECT_EQ(premier->TypeFait, 0);
    EXPECT_EQ(premier->TypeRapport, 1);
    // The identifier 999999 sent as id_sanction leads to no label, so the proposal stays empty and
    // the report is taken all the same.
    EXPECT_TRUE(premier->SanctionProposee.isEmpty());
    EXPECT_EQ(premier->TravailPropose, QStringLiteral("Lettre"));
    EXPECT_EQ(premier->Cours, QStringLiteral("Math"));
    EXPECT_TRUE(EstRapportAValider(*premier));
    // Only the day of date_insert is kept; its time, 10:11:12, is dropped.
    EXPECT_EQ(sansDate->DateFait, RJour(2024, 11, 12));
    // The teacher 424242 is not known to the school. The report is kept with no teacher
    // identifier, unlike one for an unknown pupil, which is skipped.
    EXPECT_EQ(sansDate->ProfID, 0);
    EXPECT_EQ(sansDate->TypeFait, 1);
    EXPECT_EQ(sansDate->TypeRapport, 0);

    // Received again: nothing more.
    EXPECT_EQ(IntegreRapportsDiscipline(ecole.get(), xml), 0);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV IN (501, 503)")), 2);
}

// A file that is not XML, or cut short, is refused with a message; the
// reports read before the fault stay written.
TEST_F(RapportsDiscipline, MalformedPlatformFileIsRefused)
{
    auto ecole = Ecole();
    const int e1 = school.studentIds.at(0);
    EXPECT_THROW(IntegreRapportsDiscipline(ecole.get(), QByteArray("pas du xml")), Exception);
    // Cut in the middle of the second element's id attribute, so the first element is complete and
    // can be read before the parser meets the end.
    const QByteArray coupe =
        QStringLiteral("<discipline record_count=\"2\"><r eleve=\"%1\" id=\"601\" "
                       "date_fait=\"2024-10-08\" fait_commis=\"Un\"/><r eleve=\"%1\" id=")
            .arg(e1)
            .toUtf8();
    // Written out instead of using EXPECT_THROW because the start of the message is checked too;
    // the failure line reports the case where no exception comes.
    try {
        IntegreRapportsDiscipline(ecole.get(), coupe);
        ADD_FAILURE() << "a file cut short was taken";
    } catch (const Exception &ex) {
        EXPECT_TRUE(ex.Message().startsWith(QStringLiteral("Le fichier des rapports reçus est illisible")));
    }
    // The import is not all or nothing: report 601 was stored before the fault was met. Sending a
    // repaired file later does not double it, as identifiers already held are passed over.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV = 601")), 1);
    // A date outside the year is the register's refusal.
    const QByteArray hors = QStringLiteral("<discipline record_count=\"1\"><r eleve=\"%1\" id=\"602\" "
                                           "date_fait=\"2019-10-08\" fait_commis=\"Vieux\"/></discipline>")
                                .arg(e1)
                                .toUtf8();
    // The XML is well formed here, so the refusal has its own type, distinct from the one for an
    // unreadable file, and nothing is stored for 602.
    EXPECT_THROW(IntegreRapportsDiscipline(ecole.get(), hors), EFaitDisciplineHorsDate);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV = 602")), 0);
}

// Seeded damage to a valid file (bytes changed, cut, attributes swapped):
// the reader either writes reports of known pupils once each or refuses
// with an Exception; nothing else escapes and no report is written twice.
TEST_F(RapportsDiscipline, DamagedPlatformFilesNeverEscapeOrDuplicate)
{
    // One school and one database serve all the tries, so reports written by an early try are
    // already held when later ones arrive; that is what puts the duplicate rule to the test.
    auto ecole = Ecole();
    QString modele = QStringLiteral("<discipline record_count=\"3\">");
    // Identifiers 800 to 802, each for a different pupil, dated 1 to 3 October. The date pattern
    // has a fixed 0 before the day, so it would break beyond nine reports.
    for (int i = 0; i < 3; ++i)
        modele +=
            QStringLiteral("<r eleve=\"%1\" id=\"%2\" professeur=\"%3\" date_fait=\"2024-10-0%4\" "
                           "date_insert=\"2024-10-09 08:00:00\" fait_commis=\"F&amp;%2\" type_fait=\"2\"/>")
                .arg(school.studentIds.at(i))
                .arg(800 + i)
                .arg(school.teacherIds.at(0))
                .arg(i + 1);
    modele += QStringLiteral("</discipline>");
    const QByteArray base = modele.toUtf8();
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    RandomInputs hasard(78125);
    int refus = 0;
    for (int essai = 0; essai < 150; ++essai) {
        QByteArray x = base;
        // One to four changes for each try, each one applied to the result of the one before.
        const int changements = 1 + hasard.Below(4);
        for (int k = 0; k < changements; ++k) {
            // Three sorts of damage: one byte replaced by any value, the end cut off at the
            // position, or a handful of markup characters inserted there.
            const int genre = hasard.Below(3);
            const int pos = hasard.Below(int(x.size()));
            if (genre == 0)
                x[pos] = char(hasard.Below(256));
            else if (genre == 1)
                x.truncate(pos);
            else
                x.insert(pos, "\"<>&");
            // A cut at position 0 leaves nothing, and the next draw of a position needs a size
            // above zero.
            if (x.isEmpty())
                break;
        }
        // Only the program's Exception is accepted as a refusal. Anything else thrown goes past
        // this handler and fails the test.
        try {
            const int n = IntegreRapportsDiscipline(ecole.get(), x);
            EXPECT_GE(n, 0);
        } catch (const Exception &) {
            ++refus;
        }
    }
    // This check and the next guard against an empty success: some files must have been refused
    // and some reports written, otherwise the duplicate check would prove nothing.
    EXPECT_GT(refus, 0);
    EXPECT_GT(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV BETWEEN 800 AND 802")), 0);
    // Not limited to 800 to 802, because a changed digit can turn an identifier into another
    // number. Facts without a platform identifier are left out since they legitimately share NULL
    // or 0.
    EXPECT_EQ(Scalaire(QStringLiteral(
                  "SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ID_LMV IS NOT NULL AND ID_LMV <> 0 "
                  "GROUP BY ID_LMV, ELEVE_ID HAVING COUNT(*) > 1")),
              0);
}

// A teacher's session, without the change right or the module, may add his
// own reports to a register and nothing else.
TEST_F(RapportsDiscipline, TeacherSessionAddsOnlyHisOwnReports)
{
    auto ecole = Ecole();
    const int prof = school.teacherIds.at(0);
    const int eleve = school.studentIds.at(0);
    const int existant = Rapport(eleve, RJour(2024, 10, 1), prof);
    // CurrentUser is global, so it is saved here and put back at the end for the tests that
    // follow. Checks in between should stay non-fatal: an ASSERT that failed would return before
    // the restoring line.
    const TUser avant = CurrentUser;
    // Starting from an empty user grants no right; only the open session and the teacher's
    // identifier are then set.
    CurrentUser = TUser{};
    CurrentUser.SessionOuverte = true;
    CurrentUser.ProfesseurId = prof;
    struct Cas
    {
        const char *nom;
        int auteur;   // ProfID of a new fact, 0 for none
        bool modifie; // the existing fact changed too
        bool accepte;
    };
    // The third case matters most: the new report alone would be accepted, but joined to a change
    // the whole save is refused, so the report must not be stored either.
    for (const Cas &c :
         {Cas{"his own report", prof, false, true},
          Cas{"another teacher's", school.teacherIds.at(1), false, false},
          Cas{"his report and a change", prof, true, false}, Cas{"a change only", 0, true, false}}) {
        SCOPED_TRACE(c.nom);
        TEleve *e = ecole->GetEleveById(eleve);
        // Drops what the case before left pending in the register; otherwise a refused addition
        // could be saved along with the next one.
        e->ReleaseRegistreDiscipline();
        TRegistreDiscipline *reg = e->GetRegistreDiscipline();
        // Counted anew for each case, because the accepted one leaves a row behind.
        const int avantNb = Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE"));
        if (c.auteur) {
            auto f = std::make_unique<TFaitDiscipline>();
            f->DateFait = RJour(2024, 11, 4);
            f->ProfID = c.auteur;
            f->SetDetail(QStringLiteral("Nouveau"));
            // The register takes over the new fact; release() gives up the local ownership so that
            // it is not freed twice.
            reg->Add(f.release());
        }
        // Even the teacher's own existing report may not be altered, hence the use of `existant`,
        // which he wrote.
        if (c.modifie) {
            TFaitDiscipline *x = reg->FindFaitById(existant);
            x->Local = QStringLiteral("Changé");
            reg->Modify(x);
        }
        bool ok = false;
        // A refusal may come as a false result or as an Exception; the test treats both alike and
        // then looks at the table.
        try {
            ok = reg->Save();
        } catch (const Exception &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.accepte);
        EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")),
                  avantNb + (c.accepte ? 1 : 0));
        EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE LOCAL = 'Changé'")), 0);
    }
    CurrentUser = avant;
}

// Validations the platform refused are sent again: still refused, the flag
// stays; taken, it is cleared. A grouped fact goes with its parent.
TEST_F(RapportsDiscipline, RefusedValidationsAreSentAgain)
{
    auto ecole = Ecole();
    const int e1 = school.studentIds.at(0);
    const int prof = school.teacherIds.at(0);
    const int parent = Rapport(e1, RJour(2024, 10, 10), prof, {}, true);
    const int seul = Rapport(e1, RJour(2024, 10, 11), prof, {}, true);
    const int groupe = Rapport(e1, RJour(2024, 10, 12), prof, {}, true);
    const int pris = Rapport(e1, RJour(2024, 10, 13), prof, {}, true);
    // `seul` is flagged to be sent again and has no parent. `pris`, further down, has a platform
    // identifier but no flag, so it must not be sent.
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 901, FLG_SEND_LMV = 1 WHERE FAIT_ID = %1")
                .arg(seul));
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 902, FLG_SEND_LMV = 1, FAIT_PARENT = %1 "
                           "WHERE FAIT_ID = %2")
                .arg(parent)
                .arg(groupe));
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 903 WHERE FAIT_ID = %1").arg(pris));
    // Not passed to the function under test: creating it is enough for the calls to land in its
    // `appels` list, so it has to exist before the first resend.
    FausseSynchroDiscipline plateforme;
    plateforme.refuse = true;
    EXPECT_EQ(RenvoieValidationsEnAttente(ecole.get()), 0);
    // One InitParam for the whole run, then one validation for each flagged fact. 902 carries the
    // identifier of its parent and 901 the word "aucun"; 903 does not appear.
    QStringList attendu{QStringLiteral("InitParam 0"), QStringLiteral("Validation 902 %1 0").arg(parent),
                        QStringLiteral("Validation 901 aucun 0")};
    QStringList appels = plateforme.appels;
    // Both lists are sorted because the order of sending is not part of what is checked.
    std::sort(appels.begin(), appels.end());
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(appels, attendu);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FLG_SEND_LMV = 1")), 2);

    plateforme.refuse = false;
    plateforme.appels.clear();
    // The result counts the validations taken, 2, while the platform saw three calls: the opening
    // one and the two validations.
    EXPECT_EQ(RenvoieValidationsEnAttente(ecole.get()), 2);
    EXPECT_EQ(plateforme.appels.size(), 3);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FLG_SEND_LMV = 1")), 0);
    plateforme.appels.clear();
    EXPECT_EQ(RenvoieValidationsEnAttente(ecole.get()), 0);
    // With nothing flagged the platform is not contacted at all, not even for InitParam.
    EXPECT_TRUE(plateforme.appels.isEmpty());
}

// Per outcome: validated with a sanction (its label and next day), validated
// without (" - "), waiting (the proposal, "en cours de traitement"); other
// teachers' facts are not listed; an unknown teacher gets no row.
TEST_F(RapportsDiscipline, RecapRowsPerOutcome)
{
    auto ecole = Ecole();
    const int e1 = school.studentIds.at(0), e2 = school.studentIds.at(1);
    const int prof = school.teacherIds.at(0), autre = school.teacherIds.at(1);
    // The summary holds a CR LF on purpose: the recap shows it on one line, as "Insolence grave".
    const int sanctionne =
        Rapport(e1, RJour(2024, 10, 1), prof, {}, true, QStringLiteral("Insolence\r\ngrave"));
    const int s = AddDisciplineSanction(sanctionne, QStringLiteral("Retenue"), 0);
    // The sanction's day comes from its planning row, not from the sanction itself; this row
    // supplies the 09/10/2024 expected below.
    ExecSql(QStringLiteral(
                "INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, DATESANCTION, "
                "REALISE) VALUES (1, %1, '2024-10-09 00:00:00', '0')")
                .arg(s));
    Rapport(e1, RJour(2024, 10, 2), prof, {}, true, QStringLiteral("Retard"));
    const int attente = Rapport(e2, RJour(2024, 10, 3), prof, {}, false, QStringLiteral("Bavardage"));
    // Rapport has no parameter for the proposal, so it is added afterwards. As this fact is not
    // validated, the recap shows the proposal in the sanction column.
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET SANCTION_PROPOSEE = 'Retenue 1H' WHERE FAIT_ID = %1")
                .arg(attente));
    // Written for a pupil who also has facts by the first teacher, so a filter by pupil alone
    // would let it through.
    Rapport(e1, RJour(2024, 10, 4), autre, {}, false, QStringLiteral("Autre prof"));

    QStringList rows;
    // Each row is flattened into one string so that sorting and comparing cover every column at
    // once; the image is 5 for the validated facts and 9 for the waiting one.
    for (const TLigneRecapitulatif &l : LignesRecapitulatif(ecole.get(), prof, nullptr))
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(l.Image)
                    .arg(l.Fait, l.DateFaits, l.Sanction, l.DateSanction, l.Remarque);
    std::sort(rows.begin(), rows.end());
    const QStringList attendu{QStringLiteral("5|Insolence grave|01/10/2024|Retenue|09/10/2024| - "),
                              QStringLiteral("5|Retard|02/10/2024| - ||"),
                              QStringLiteral("9|Bavardage|03/10/2024|Retenue 1H|en cours de traitement|")};
    EXPECT_EQ(rows, attendu) << rows.join('\n').toStdString();
    // An unknown teacher is answered with an empty list, not with an exception.
    EXPECT_TRUE(LignesRecapitulatif(ecole.get(), 999999, nullptr).isEmpty());
}

// A pupil of the teacher's list missing from the year is skipped and the
// ones after him are still listed.
TEST_F(RapportsDiscipline, RecapSkipsAPupilMissingFromTheYear)
{
    auto ecole = Ecole();
    const int prof = school.teacherIds.at(0);
    Rapport(school.studentIds.at(0), RJour(2024, 10, 1), prof);
    Rapport(school.studentIds.at(1), RJour(2024, 10, 2), prof);
    // Listed by identifier: a pupil before the others.
    const int absent = -5;
    ASSERT_EQ(ecole->GetEleveById(absent), nullptr);
    // Inserted straight into the table, with an explicit identifier, because there is no pupil in
    // the school whose register could take the fact.
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, PROF_ID) "
                           "VALUES (990001, %1, '2024-10-03 00:00:00', 'x', %2)")
                .arg(absent)
                .arg(prof));
    // One of the two listed pupils is passed as third argument, where RecapRowsPerOutcome passes
    // nullptr; both must still be listed, in the same order.
    TEleve *garde = ecole->GetEleveById(school.studentIds.at(1));
    const QList<TLigneRecapitulatif> l = LignesRecapitulatif(ecole.get(), prof, garde);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l.at(0).EleveId, school.studentIds.at(0));
    EXPECT_EQ(l.at(1).EleveId, school.studentIds.at(1));
}

} // namespace
